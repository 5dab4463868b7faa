/*
 * Checks detectContext and currentYearStatement against tables of expected results. A detect row
 * holds a database name, a function that fills the database, and the outcome expected. The test
 * runs that function on the setup side, closes it, opens the connection and then compares both the
 * returned DetectedSchool and the WorkingContext, which the call changes in place. The context is
 * compared after an expected Error too, so the rows also fix how far it has changed when detection
 * stops. The statement rows need no database: they compare the SQL text for a dialect and a kind.
 */
#include "support/HandMadeSchool.h"
#include "support/SchoolProviders.h"
#include "support/TestDatabase.h"
#include "support/TestRegistry.h"

#include "connect/ContextDetection.h"
#include "db/Error.h"

#include <QTest>
#include <functional>

using namespace sabt;
using test::HandMadeSchool;

using SchoolSetup = std::function<void(HandMadeSchool &)>;
// QTest keeps row values as QVariant, so both types must be declared as metatypes before addColumn
// and QFETCH use them.
Q_DECLARE_METATYPE(SchoolSetup)
Q_DECLARE_METATYPE(Family)

class ContextDetectionTest : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs a test with its data by the _data suffix: this runs first, then detect() once
    // per row.
    void detect_data();
    void detect();
    void currentYearStatement_data();
    void currentYearStatement();
};

namespace {

// The school of an earlier connection, for the rows that start after one.
WorkingContext earlierSchool()
{
    // No setup below uses year 90, so finding 90, 3, 89, 3 after a call shows that detection left
    // the years alone.
    WorkingContext c;
    c.madrese = 1;
    c.schCode = QStringLiteral("12345");
    c.timeyear = 90;
    c.timedore = 3;
    c.timeyear2 = 89;
    c.timedore2 = 3;
    return c;
}

// The name mixes Arabic ي with Persian ی, so a label whose letters were unified on the way would
// not compare equal.
const QString kName = QStringLiteral("دبيرستان شهید کاظمي");

} // namespace

// Values are streamed in the order of the columns, and row() has already supplied the provider. A
// new column therefore needs a value at the same place in each row.
void ContextDetectionTest::detect_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Family>("family");
    QTest::addColumn<SchoolSetup>("setup");
    // Whether the call starts from earlierSchool() or from a default context, whose kind and years
    // are 0.
    QTest::addColumn<bool>("afterEarlier");
    QTest::addColumn<QString>("error"); // a part of the error's text; empty: none
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("companion");
    QTest::addColumn<QString>("label");
    // False both when no year is open and when the call throws, since detected then keeps its
    // default.
    QTest::addColumn<bool>("yearFound");
    QTest::addColumn<QList<int>>("years"); // timeyear, timedore, timeyear2, timedore2

    for (const QString &provider : test::schoolProviders()) {
        // Each case once per way of opening a school file.
        const auto row = [&provider](const char *name) -> QTestData & {
            // The provider in brackets keeps the row names distinct across the loop.
            return QTest::addRow("%s [%s]", name, qPrintable(provider)) << provider;
        };
        // Must match the years in earlierSchool(); rows that expect no change compare with it.
        const QList<int> earlierYears = { 90, 3, 89, 3 };
        const auto school = [](std::int64_t code, int year, int period) -> SchoolSetup {
            // Captured by value: the function is stored in the row and runs in detect(), after
            // these locals are gone.
            return [=](HandMadeSchool &s) { s.school(code, kName).current(year, period); };
        };

        // The source year is the year before with the same period: 96, 2 gives 95, 2. The label is
        // the code, two spaces and the name.
        row("Niro12345: kind 1, year 96 period 2")
            << QStringLiteral("Niro12345") << Family::Niro << school(12345, 96, 2) << false << QString() << 1
            << QStringLiteral("12345") << false << QStringLiteral("12345  ") + kName << true
            << QList<int> { 96, 2, 95, 2 };
        // A small first letter is accepted too. Starting after the earlier school shows that its
        // kind, code and years are all replaced.
        row("niro5000: kind 2") << QStringLiteral("niro5000") << Family::Niro << school(5000, 95, 1) << true
                                << QString() << 2 << QStringLiteral("5000") << false
                                << QStringLiteral("5000  ") + kName << true << QList<int> { 95, 1, 94, 1 };
        // The limit itself belongs to kind 2: 10000 gives 2, and 10001 in the next row gives 1.
        row("Niro10000: kind 2 at the limit")
            << QStringLiteral("Niro10000") << Family::Niro << school(10000, 95, 1) << false << QString() << 2
            << QStringLiteral("10000") << false << QStringLiteral("10000  ") + kName << true
            << QList<int> { 95, 1, 94, 1 };
        row("Niro10001: kind 1 above it")
            << QStringLiteral("Niro10001") << Family::Niro << school(10001, 95, 1) << false << QString() << 1
            << QStringLiteral("10001") << false << QStringLiteral("10001  ") + kName << true
            << QList<int> { 95, 1, 94, 1 };
        // The size of the code picks the kind in this family as well: 10002 gives 3 here, and 42
        // further down gives 4.
        row("Rahnamaee10002: SchoolName and Statuse")
            << QStringLiteral("Rahnamaee10002") << Family::Rahnamaee << school(10002, 97, 4) << false
            << QString() << 3 << QStringLiteral("10002") << false << QStringLiteral("10002  ") + kName << true
            << QList<int> { 97, 4, 96, 4 };
        row("Tosifi123: SchoolName and Status")
            << QStringLiteral("Tosifi123") << Family::Tosifi << school(123, 94, 1) << false << QString() << 6
            << QStringLiteral("123") << false << QStringLiteral("123  ") + kName << true
            << QList<int> { 94, 1, 93, 1 };
        // An empty setup adds no rows. Kind 5 and code 20000 come from the name alone, and the
        // years of the earlier school stay.
        row("kelvaro_t20000: companion, nothing read")
            << QStringLiteral("kelvaro_t20000") << Family::Companion << SchoolSetup() << true << QString()
            << 5 << QStringLiteral("20000") << true << QString() << false << earlierYears;
        // The letter x stands for no family, so even the code 123 is ignored and 12345 is kept.
        row("kelvaro_x123: companion of no family keeps the earlier school")
            << QStringLiteral("kelvaro_x123") << Family::Companion << SchoolSetup() << true << QString() << 1
            << QStringLiteral("12345") << true << QString() << false << earlierYears;
        // With no earlier kind and code to fall back on, the name is an error, although the
        // database does hold school 5.
        row("no family on the first connection")
            << QStringLiteral("School5") << Family::Niro << school(5, 95, 1) << false
            << QStringLiteral("School5") << 0 << QString() << false << QString() << false
            << QList<int> { 0, 0, 0, 0 };
        // School 123 exists, so the failure comes from the name: the prefix in capitals is not
        // recognized.
        row("NIRO123 is no family: first connection fails")
            << QStringLiteral("NIRO123") << Family::Niro << school(123, 95, 1) << false
            << QStringLiteral("NIRO123") << 0 << QString() << false << QString() << false
            << QList<int> { 0, 0, 0, 0 };
        // The fallback takes only kind and code from the earlier context; the years are read anew,
        // 97 in place of 90.
        row("no family after a Niro school reads with its kind and code")
            << QStringLiteral("Archive") << Family::Niro << school(12345, 97, 1) << true << QString() << 1
            << QStringLiteral("12345") << false << QStringLiteral("12345  ") + kName << true
            << QList<int> { 97, 1, 96, 1 };
        // The code is stored before it is converted: the empty text has replaced 12345, while kind
        // 1 and the years are still the earlier ones.
        row("Niro alone: empty code") << QStringLiteral("Niro") << Family::Niro << school(1, 95, 1) << true
                                      << QStringLiteral("'' is not a valid integer value") << 1 << QString()
                                      << false << QString() << false << earlierYears;
        row("NiroTest: code kept, kind not")
            << QStringLiteral("NiroTest") << Family::Niro << school(1, 95, 1) << false
            << QStringLiteral("'Test' is not a valid integer value") << 0 << QStringLiteral("Test") << false
            << QString() << false << QList<int> { 0, 0, 0, 0 };
        // The number is above 2147483647, so the conversion fails instead of wrapping round to
        // another school's code.
        row("Niro99999999999: beyond 32 bits")
            << QStringLiteral("Niro99999999999") << Family::Niro << school(1, 95, 1) << true
            << QStringLiteral("'99999999999' is not a valid integer value") << 1
            << QStringLiteral("99999999999") << false << QString() << false << earlierYears;
        // -5 is not above 10000, hence kind 2.
        row("Niro-5: a negative code is read as a number")
            << QStringLiteral("Niro-5") << Family::Niro << school(-5, 95, 1) << false << QString() << 2
            << QStringLiteral("-5") << false << QStringLiteral("-5  ") + kName << true
            << QList<int> { 95, 1, 94, 1 };
        // schCode keeps the zeros of the name, but the query matches the number 123 and the label
        // shows the code as read from the row.
        row("Niro00123: code bound as a number, label from the row")
            << QStringLiteral("Niro00123") << Family::Niro << school(123, 95, 1) << false << QString() << 2
            << QStringLiteral("00123") << false << QStringLiteral("123  ") + kName << true
            << QList<int> { 95, 1, 94, 1 };
        // The blank is not trimmed: it stays in schCode and makes the conversion fail.
        row("Niro 123: blank before the code")
            << QStringLiteral("Niro 123") << Family::Niro << school(123, 95, 1) << false
            << QStringLiteral("' 123' is not a valid integer value") << 0 << QStringLiteral(" 123") << false
            << QString() << false << QList<int> { 0, 0, 0, 0 };
        // A missing school row is no error: the label shrinks to its separator and the year is
        // still read.
        row("no school row: two spaces")
            << QStringLiteral("Niro12345") << Family::Niro
            << SchoolSetup([](HandMadeSchool &s) { s.school(999, kName).current(96, 2); }) << false
            << QString() << 1 << QStringLiteral("12345") << false << QStringLiteral("  ") << true
            << QList<int> { 96, 2, 95, 2 };
        // The status row holds 0, so no year is open. The earlier years are overwritten with 0,
        // and the source year becomes 0 - 1 = -1.
        row("no year row: zeros, source year -1")
            << QStringLiteral("Niro12345") << Family::Niro
            << SchoolSetup([](HandMadeSchool &s) { s.school(12345, kName).time(96, 2).status(96, 2, 0); })
            << true << QString() << 1 << QStringLiteral("12345") << false << QStringLiteral("12345  ") + kName
            << false << QList<int> { 0, 0, -1, 0 };
        // The source year is taken after the limit is applied: 199, not 249.
        row("year above 200 is held at 200")
            << QStringLiteral("Tosifi123") << Family::Tosifi << school(123, 250, 3) << false << QString() << 6
            << QStringLiteral("123") << false << QStringLiteral("123  ") + kName << true
            << QList<int> { 200, 3, 199, 3 };
        row("latest year-opening status row wins")
            << QStringLiteral("Niro12345") << Family::Niro << SchoolSetup([](HandMadeSchool &s) {
                   // The keys year*10+period are 951, 963 and 962, so 96/3 wins although 96/2 is
                   // added last.
                   s.school(12345, kName).current(95, 1).current(96, 3).current(96, 2);
                   // Later periods that must not count: 97/1 has a status of 0, and 98/1 has no
                   // status row.
                   s.time(97, 1).status(97, 1, 0).time(98, 1);
               })
            << false << QString() << 1 << QStringLiteral("12345") << false
            << QStringLiteral("12345  ") + kName << true << QList<int> { 96, 3, 95, 3 };
        row("Rahnamaee: only State 1 opens a year")
            << QStringLiteral("Rahnamaee42") << Family::Rahnamaee << SchoolSetup([](HandMadeSchool &s) {
                   // 97/2 is later (972 against 961), but its State is 2, so 96/1 stays current.
                   s.school(42, kName).current(96, 1).time(97, 2).status(97, 2, 2);
               })
            << false << QString() << 4 << QStringLiteral("42") << false << QStringLiteral("42  ") + kName
            << true << QList<int> { 96, 1, 95, 1 };
        row("missing Status table: the database's message")
            << QStringLiteral("Niro12345") << Family::Niro
            << SchoolSetup([](HandMadeSchool &s) { s.school(12345, kName).drop(QStringLiteral("Status")); })
            << false << QStringLiteral("Status") << 1 << QStringLiteral("12345") << false << QString()
            << false << QList<int> { 0, 0, 0, 0 };
        // Year 95 is open, yet the context keeps zeros: the failed school query stops detection
        // before any year is stored.
        row("missing schools table: the database's message")
            << QStringLiteral("Tosifi123") << Family::Tosifi
            << SchoolSetup([](HandMadeSchool &s) { s.current(95, 1).drop(QStringLiteral("schools")); })
            << false << QStringLiteral("schools") << 6 << QStringLiteral("123") << false << QString() << false
            << QList<int> { 0, 0, 0, 0 };
        // The name decides the kind, not the tables found, so the query asks for a column that
        // this school table lacks.
        row("Niro name on a Rahnamaee database: no Name column")
            << QStringLiteral("Niro12345") << Family::Rahnamaee << school(12345, 95, 1) << false
            << QStringLiteral("Name") << 1 << QStringLiteral("12345") << false << QString() << false
            << QList<int> { 0, 0, 0, 0 };
    }
}

void ContextDetectionTest::detect()
{
    QFETCH(QString, provider);
    QFETCH(QString, name);
    QFETCH(Family, family);
    QFETCH(SchoolSetup, setup);
    QFETCH(bool, afterEarlier);
    QFETCH(QString, error);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(bool, companion);
    QFETCH(QString, label);
    QFETCH(bool, yearFound);
    QFETCH(QList<int>, years);

    test::TestDatabase database(provider, name);
    {
        // The inner block ends the helper before the setup connection it works on is closed.
        HandMadeSchool school(database.setup(), database.dialect(), family);
        if (setup)
            setup(school);
    }
    database.closeSetup();
    auto connection = database.open();
    // Kind and code are derived from this name, so it must arrive unchanged, letter case included.
    QCOMPARE(connection->databaseName(), name);
    WorkingContext context = afterEarlier ? earlierSchool() : WorkingContext();

    // Declared outside the try, so that its default values can be compared after a throw.
    DetectedSchool detected;
    try {
        detected = detectContext(*connection, context);
        QVERIFY2(error.isEmpty(), "no error");
    } catch (const Error &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        // The test server names tables and columns in lower case.
        QVERIFY2(e.message().contains(error, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // Reached on success and after an expected error alike.
    QCOMPARE(context.madrese, kind);
    QCOMPARE(context.schCode, code);
    QCOMPARE(detected.companion, companion);
    QCOMPARE(detected.schoolLabel, label);
    QCOMPARE(detected.current.has_value(), yearFound);
    if (yearFound) {
        // The returned year is the limited one as well: 200 in the row that stores 250.
        QCOMPARE(detected.current->year, years[0]);
        QCOMPARE(detected.current->period, years[1]);
    }
    // The outer parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(
        (QList<int> { context.timeyear, context.timedore, context.timeyear2, context.timedore2 }), years);
}

// SQL Server gets the year statement exactly as the school system's own
// tools send it; SQLite the same without top(1).
void ContextDetectionTest::currentYearStatement_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("statement");
    // year*10+period orders by year, then by period, as long as the period has one digit. Blanks
    // and line breaks are part of the comparison.
    const QString head
        = QStringLiteral(" select timeyear,timedore from  dbo.times where (timeyear*10+timedore) in ( ");
    const QString tail = QStringLiteral("max(timeyear*10+timedore) as tyd \n  FROM   \n");
    const QString status = QStringLiteral("  dbo.Status  s where s.StartYear=1)");
    const QString statuse = QStringLiteral("  dbo.Statuse  s where s.State=1)");
    const QString top = QStringLiteral("SELECT top(1) ");
    // The kind travels as an int, so Dialect::Kind needs no metatype; the test casts it back.
    const int sqlServer = int(Dialect::Kind::SqlServer);
    const int sqlite = int(Dialect::Kind::Sqlite);
    QTest::newRow("SQL Server, kind 1") << sqlServer << 1 << head + top + tail + status;
    QTest::newRow("SQL Server, kind 4") << sqlServer << 4 << head + top + tail + statuse;
    QTest::newRow("SQL Server, kind 5") << sqlServer << 5 << head + top + tail + status;
    // Kind 0 gets the Status form; in these rows only kinds 3 and 4 use Statuse.
    QTest::newRow("SQL Server, no kind yet") << sqlServer << 0 << head + top + tail + status;
    QTest::newRow("SQLite, kind 3") << sqlite << 3 << head + QStringLiteral("SELECT ") + tail + statuse;
}

void ContextDetectionTest::currentYearStatement()
{
    QFETCH(int, dialect);
    QFETCH(int, kind);
    QFETCH(QString, statement);
    // Without sabt:: the name would find this class's own method, which takes no arguments.
    QCOMPARE(sabt::currentYearStatement(Dialect(Dialect::Kind(dialect)), kind), statement);
}

SABT_TEST(ContextDetectionTest)
#include "tst_contextdetection.moc"
