#include "support/TestRegistry.h"

#include "schooldb/NationalCode.h"

#include <QTest>

using namespace sabt;

class NationalCodeTest : public QObject {
    Q_OBJECT
private slots:
    void isValid_data();
    void isValid();
    void checkDigit_data();
    void checkDigit();
};

void NationalCodeTest::isValid_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("leading zeros") << "0012345679" << true;
    QTest::newRow("remainder 1 keeps itself") << "1234567891" << true;
    QTest::newRow("remainder 0 keeps itself") << "9999999980" << true;
    QTest::newRow("remainder 10 gives 1") << "1000000001" << true;
    QTest::newRow("remainder 5 gives 6") << "4987654326" << true;
    QTest::newRow("wrong check digit") << "0012345678" << false;
    QTest::newRow("one digit swapped") << "0012345769" << false;
    QTest::newRow("all digits the same") << "5555555555" << false;
    QTest::newRow("nine digits") << "001234567" << false;
    QTest::newRow("eleven digits") << "00123456790" << false;
    QTest::newRow("a letter") << "00123456a9" << false;
    QTest::newRow("Persian digits") << QStringLiteral(
        "\u06f0\u06f0\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7\u06f9")
                                    << false;
    QTest::newRow("empty") << "" << false;
}

void NationalCodeTest::isValid()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(NationalCode::isValid(code), valid);
}

void NationalCodeTest::checkDigit_data()
{
    QTest::addColumn<QString>("nine");
    QTest::addColumn<int>("digit");
    QTest::newRow("weighted sum 210") << "123456789" << 1;
    QTest::newRow("leading zeros") << "001234567" << 9;
    QTest::newRow("eight digits") << "12345678" << -1;
    QTest::newRow("ten digits") << "1234567890" << -1;
    QTest::newRow("a blank") << "12345 789" << -1;
}

void NationalCodeTest::checkDigit()
{
    QFETCH(QString, nine);
    QFETCH(int, digit);
    QCOMPARE(NationalCode::checkDigit(nine), digit);
    if (digit >= 0)
        QVERIFY(NationalCode::isValid(NationalCode::complete(nine)));
}

SABT_TEST(NationalCodeTest)
#include "tst_nationalcode.moc"
