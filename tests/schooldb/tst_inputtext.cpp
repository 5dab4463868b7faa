#include "support/TestRegistry.h"

#include "schooldb/InputText.h"

#include <QTest>

using namespace sabt;

class InputTextTest : public QObject {
    Q_OBJECT
private slots:
    void asciiDigits_data();
    void asciiDigits();
    void filled_data();
    void filled();
    void code_data();
    void code();
};

void InputTextTest::asciiDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii kept") << QStringLiteral("0123456789") << QStringLiteral("0123456789");
    QTest::newRow("persian digits") << QStringLiteral("۰۱۲۳۴۵۶۷۸۹") << QStringLiteral("0123456789");
    QTest::newRow("arabic-indic digits") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789");
    QTest::newRow("mixed with letters and blanks")
        << QStringLiteral(" ۱2٣ پلاک ") << QStringLiteral(" 123 پلاک ");
    QTest::newRow("neighbours untouched")
        << QStringLiteral("\u06EF\u06FA\u065F\u066A") << QStringLiteral("\u06EF\u06FA\u065F\u066A");
}

void InputTextTest::asciiDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(toAsciiDigits(typed), expected);
}

void InputTextTest::filled_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filled");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << QStringLiteral("   ") << false;
    QTest::newRow("tab and control characters") << QStringLiteral("\t\x01\x1f ") << false;
    QTest::newRow("one letter among blanks") << QStringLiteral("  ی ") << true;
    QTest::newRow("no-break space counts as filled") << QStringLiteral("\u00A0") << true;
}

void InputTextTest::filled()
{
    QFETCH(QString, text);
    QFETCH(bool, filled);
    QCOMPARE(isFilled(text), filled);
}

void InputTextTest::code_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qlonglong>("value"); // -1: not a code
    QTest::newRow("plain") << QStringLiteral("1234567") << 1234567LL;
    QTest::newRow("leading zero") << QStringLiteral("0012") << 12LL;
    QTest::newRow("persian digits") << QStringLiteral("۹۸۷") << 987LL;
    QTest::newRow("empty") << QString() << -1LL;
    QTest::newRow("partly typed with a letter") << QStringLiteral("12a") << -1LL;
    QTest::newRow("blanks around") << QStringLiteral(" 12\t") << 12LL;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << -1LL;
    QTest::newRow("blanks only") << QStringLiteral("  ") << -1LL;
    QTest::newRow("sign") << QStringLiteral("-12") << -1LL;
    QTest::newRow("largest 64-bit") << QStringLiteral("9223372036854775807") << 9223372036854775807LL;
    QTest::newRow("too long for 64 bits") << QStringLiteral("9223372036854775808") << -1LL;
}

void InputTextTest::code()
{
    QFETCH(QString, typed);
    QFETCH(qlonglong, value);
    const auto parsed = codeValue(typed);
    QCOMPARE(parsed.has_value(), value >= 0);
    if (parsed)
        QCOMPARE(*parsed, value);
}

SABT_TEST(InputTextTest)
#include "tst_inputtext.moc"
