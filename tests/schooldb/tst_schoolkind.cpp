#include "support/TestRegistry.h"

#include "db/Error.h"
#include "schooldb/SchoolKind.h"

#include <QTest>

using namespace sabt;

class SchoolKindTest : public QObject {
    Q_OBJECT
private slots:
    void kindAndCode_data();
    void kindAndCode();
    void companion_data();
    void companion();
};

void SchoolKindTest::kindAndCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");

    // Every row starts from an earlier school: kind 4, code "777".
    const QString keep = QStringLiteral("777");
    const auto ok = [](const char *row, const char *name, int kind, const char *code) {
        QTest::newRow(row) << QString::fromUtf8(name) << true << kind << QString::fromUtf8(code) << QString();
    };
    const auto bad = [](const char *row, const char *name, const char *code) {
        const QString c = QString::fromUtf8(code);
        QTest::newRow(row) << QString::fromUtf8(name) << true << 4 << c
                           << QStringLiteral("'%1' is not a valid integer value").arg(c);
    };
    const auto none = [&keep](const char *row, const char *name) {
        QTest::newRow(row) << QString::fromUtf8(name) << false << 4 << keep << QString();
    };

    ok("Niro above 10000 is kind 1", "Niro12345", 1, "12345");
    ok("niro lower case, 5000 is kind 2", "niro5000", 2, "5000");
    ok("10000 is still the even kind", "Niro10000", 2, "10000");
    ok("10001 is the odd kind", "Niro10001", 1, "10001");
    ok("kelvaro_d is a Niro companion", "kelvaro_d12345", 1, "12345");
    ok("Rahnamaee above 10000 is kind 3", "Rahnamaee10002", 3, "10002");
    ok("Rahnamaee small code is kind 4", "Rahnamaee42", 4, "42");
    ok("kelvaro_r is a Rahnamaee companion", "kelvaro_r10001", 3, "10001");
    ok("Tosifi small code is kind 6", "Tosifi123", 6, "123");
    ok("Tosifi above 10000 is kind 5", "Tosifi10500", 5, "10500");
    ok("kelvaro_t is a Tosifi companion", "kelvaro_t20000", 5, "20000");
    ok("leading zeros stay in the code text", "Niro00123", 2, "00123");
    ok("negative code is at most 10000", "Niro-5", 2, "-5");
    ok("plus sign accepted", "Tosifi+20000", 5, "+20000");
    ok("largest 32-bit value", "Niro2147483647", 1, "2147483647");
    ok("smallest 32-bit value", "Niro-2147483648", 2, "-2147483648");

    none("NIRO upper case matches nothing", "NIRO123");
    none("kelvaro_x is no family", "kelvaro_x123");
    none("rahnamaee lower case matches nothing", "rahnamaee10002");
    none("shorter than a prefix", "Nir");
    none("empty name", "");
    none("prefix not at the start", "xNiro123");

    bad("Niro alone: empty code", "Niro", "");
    bad("letters after the prefix", "NiroTest", "Test");
    bad("beyond 32 bits", "Niro99999999999", "99999999999");
    bad("one above the largest 32-bit value", "Niro2147483648", "2147483648");
    bad("leading blank", "Niro 123", " 123");
    bad("trailing blank", "Niro123 ", "123 ");
    bad("hexadecimal", "Niro$1F", "$1F");
    bad("C hexadecimal", "Niro0x1F", "0x1F");
    bad("sign alone", "Niro-", "-");
    bad("Persian digits", "Niro۱۲۳", "۱۲۳");
    bad("decimal point", "Tosifi12.5", "12.5");
}

void SchoolKindTest::kindAndCode()
{
    QFETCH(QString, name);
    QFETCH(bool, matched);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, error);

    WorkingContext context;
    context.madrese = 4;
    context.schCode = QStringLiteral("777");
    context.timeyear = 95;

    if (error.isEmpty()) {
        QCOMPARE(sabt::detectKindAndCode(name, context), matched);
    } else {
        try {
            sabt::detectKindAndCode(name, context);
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.message(), error);
        }
    }
    QCOMPARE(context.madrese, kind);
    QCOMPARE(context.schCode, code);
    QCOMPARE(context.timeyear, 95);
}

void SchoolKindTest::companion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("companion");
    QTest::newRow("kelvaro_d") << QStringLiteral("kelvaro_d12345") << true;
    QTest::newRow("kelvaro of no family") << QStringLiteral("kelvaro_x123") << true;
    QTest::newRow("kelvaro alone") << QStringLiteral("kelvaro") << true;
    QTest::newRow("capital K") << QStringLiteral("Kelvaro_d1") << false;
    QTest::newRow("too short") << QStringLiteral("kelvar") << false;
    QTest::newRow("Niro") << QStringLiteral("Niro12345") << false;
}

void SchoolKindTest::companion()
{
    QFETCH(QString, name);
    QFETCH(bool, companion);
    QCOMPARE(isCompanionDatabase(name), companion);
}

SABT_TEST(SchoolKindTest)
#include "tst_schoolkind.moc"
