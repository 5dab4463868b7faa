#include "support/TestRegistry.h"

#include "db/Error.h"
#include "schooldb/StudentCode.h"

#include <QTest>

using namespace sabt;

class StudentCodeTest : public QObject {
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
};

void StudentCodeTest::fromText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qlonglong>("value"); // -1: refused
    QTest::addColumn<QString>("error"); // a word the refusal shows
    const QString digitsOnly = QStringLiteral("ارقام");
    QTest::newRow("ascii digits") << QStringLiteral("1234567") << 1234567LL << QString();
    QTest::newRow("persian digits") << QStringLiteral("۱۲۳") << 123LL << QString();
    QTest::newRow("arabic-indic digits") << QStringLiteral("١٢٣") << 123LL << QString();
    QTest::newRow("blanks around") << QStringLiteral("  123 ") << 123LL << QString();
    QTest::newRow("ten-digit national code") << QStringLiteral("4981234567") << 4981234567LL << QString();
    QTest::newRow("largest bigint") << QStringLiteral("9223372036854775807") << 9223372036854775807LL
                                    << QString();
    QTest::newRow("beyond bigint") << QStringLiteral("9223372036854775808") << -1LL << QStringLiteral("بزرگ");
    QTest::newRow("letter") << QStringLiteral("12a") << -1LL << digitsOnly;
    QTest::newRow("minus sign") << QStringLiteral("-12") << -1LL << digitsOnly;
    QTest::newRow("plus sign") << QStringLiteral("+12") << -1LL << digitsOnly;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << -1LL << digitsOnly;
    QTest::newRow("empty") << QString() << -1LL << digitsOnly;
}

void StudentCodeTest::fromText()
{
    QFETCH(QString, typed);
    QFETCH(qlonglong, value);
    QFETCH(QString, error);
    const auto parsed = StudentCode::parse(typed);
    QCOMPARE(parsed.has_value(), value >= 0);
    if (parsed) {
        QCOMPARE(parsed->value(), value);
        QVERIFY(StudentCode::fromText(typed) == *parsed);
        return;
    }
    try {
        StudentCode::fromText(typed);
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("كد دانش آموزي")));
    }
}

SABT_TEST(StudentCodeTest)
#include "tst_studentcode.moc"
