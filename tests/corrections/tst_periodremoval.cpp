/*
 * Runs removePeriod on a database built for each data row and compares what remains, and what the
 * returned ChangeRecord says, with expected text. The tests start from the same six periods, put
 * in by addStudents, and read the tables back as one string through periodsLeft. Refusals,
 * failures and previews must leave that string as it was before the call. A change to the rows in
 * addStudents has to be carried into allPeriods, yearlyRows and the texts of
 * removesOnePeriod_data.
 */
#include "support/TestRegistry.h"

#include "corrections/StudentRemoval.h"
#include "db/Error.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;

// The tables of a Niro database with the three columns, and two of the
// school's own: one with the three in other cases, one without timedore.
const QStringList threeColumnTables = { QStringLiteral("CourseScores"), QStringLiteral("Histories"),
    QStringLiteral("Scores"), QStringLiteral("FinalKarnameh"), QStringLiteral("StudentGuid"),
    QStringLiteral("GraduateStudents"), QStringLiteral("Attendance") };

// Has to run before addPeriod, which inserts into both tables. A removal that compared column
// names by exact case would pass over Attendance.
void addSchoolTables(SchoolFixture &f)
{
    f.exec(QStringLiteral(
        "create table dbo.Attendance (STUDENTCODE bigint, TimeYear int, TIMEDORE int, Days int)"));
    f.exec(QStringLiteral("create table dbo.Yearly (StudentCode bigint, Timeyear int, Note nvarchar(20))"));
}

// Adds one row to each listed table and one to Yearly. Periods 95-1 and 95-2 of code 7 therefore
// give Yearly two equal rows, as nothing in it tells the periods apart.
void addPeriod(SchoolFixture &f, std::int64_t code, int year, int period)
{
    for (const QString &table : threeColumnTables) {
        // The course of a score row is part of its key.
        const bool course = table.endsWith(QLatin1String("Scores"));
        auto insert = f.connection().prepare(QStringLiteral("insert into dbo.") + table
            + (course
                    ? QStringLiteral(" (StudentCode, Timeyear, TimeDore, CourseCode) values (?, ?, ?, 1500)")
                    : QStringLiteral(" (StudentCode, Timeyear, TimeDore) values (?, ?, ?)")));
        insert->bindAll(code, year, period);
        insert->exec();
    }
    // There is no column list, so the three values rely on the column order in addSchoolTables:
    // code, year, note.
    auto yearly = f.connection().prepare(QStringLiteral("insert into dbo.Yearly values (?, ?, ?)"));
    yearly->bindAll(code, year, QStringLiteral("سالانه"));
    yearly->exec();
}

// Code 7 in 95-1, 95-2, 96-1 and 200-6; codes 0 and 8 in 95-1.
void addStudents(SchoolFixture &f)
{
    addSchoolTables(f);
    addPeriod(f, 7, 95, 1);
    addPeriod(f, 7, 95, 2);
    addPeriod(f, 7, 96, 1);
    addPeriod(f, 7, 200, 6);
    addPeriod(f, 0, 95, 1);
    addPeriod(f, 8, 95, 1);
}

// The order is numeric by code, year and period. Year 200 follows 96 here; sorted as text it would
// come before 95.
const QString allPeriods = QStringLiteral("0-95-1;7-95-1;7-95-2;7-96-1;7-200-6;8-95-1");
// Yearly has no timedore: it never loses a row.
const QString yearlyRows = QStringLiteral("0-95;7-95;7-95;7-96;7-200;8-95");

// The periods left in each table, one line per table.
QString periodsLeft(SchoolFixture &f)
{
    // Sorting by every selected column fixes the row order, so two results can be compared as
    // plain text.
    QStringList lines;
    for (const QString &table : threeColumnTables)
        lines << table + QLatin1Char(':')
                + f.value(QStringLiteral("select StudentCode, Timeyear, TimeDore from dbo.") + table
                        + QStringLiteral(" order by 1, 2, 3"),
                    QStringLiteral("-"));
    lines << QStringLiteral("Yearly:")
            + f.value(QStringLiteral("select StudentCode, Timeyear from dbo.Yearly order by 1, 2"),
                QStringLiteral("-"));
    return lines.join(QLatin1Char('\n'));
}

QString deletedPerTable(const ChangeRecord &record)
{
    // Lower case and sorting keep the spelling and order of the table names out of the comparison.
    // A table that lost nothing still appears, for example as "scores 0".
    QStringList parts;
    for (const TableChange &change : record.tables)
        parts << change.table.toLower() + QLatin1Char(' ') + QString::number(change.deleted);
    parts.sort();
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Qt Test calls the _data slot first, then the slot of the same name once for each row it added.
class PeriodRemovalTest : public QObject {
    Q_OBJECT
private slots:
    void removesOnePeriod_data();
    void removesOnePeriod();
    void rowsBeforeAreKept_data();
    void rowsBeforeAreKept();
    void outOfRangeRefused_data();
    void outOfRangeRefused();
    void failureHalfWayChangesNothing_data();
    void failureHalfWayChangesNothing();
    void previewChangesNothing_data();
    void previewChangesNothing();
};

void PeriodRemovalTest::removesOnePeriod_data()
{
    // addRowsPerProvider fills this first column itself, so the values passed to it start with the
    // second one, code.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("deleted");

    addRowsPerProvider("one period of one student", QStringLiteral("7"), 95, 1,
        QStringLiteral("0-95-1;7-95-2;7-96-1;7-200-6;8-95-1"), 1);
    addRowsPerProvider("no rows in that period: nothing removed", QStringLiteral("7"), 97, 1, allPeriods, 0);
    // Nine zeros read as the number 0, which is a student like the others here: only 0-95-1 goes.
    addRowsPerProvider("the initial code text is code 0", QStringLiteral("000000000"), 95, 1,
        QStringLiteral("7-95-1;7-95-2;7-96-1;7-200-6;8-95-1"), 1);
    addRowsPerProvider("year 200 and period 6, the upper ends", QStringLiteral("7"), 200, 6,
        QStringLiteral("0-95-1;7-95-1;7-95-2;7-96-1;8-95-1"), 1);
    // Year 0 is accepted, unlike -1 below; nothing is deleted because no row has that year.
    addRowsPerProvider("year 0, the lower end", QStringLiteral("7"), 0, 1, allPeriods, 0);
}

void PeriodRemovalTest::removesOnePeriod()
{
    QFETCH(QString, provider);
    QFETCH(QString, code);
    QFETCH(int, year);
    QFETCH(int, period);
    QFETCH(QString, left);
    QFETCH(int, deleted);
    SchoolFixture f(1, provider);
    addStudents(f);

    const ChangeRecord record = removePeriod(f.connection(), StudentCode::fromText(code), year, period, gate);

    QStringList expected;
    for (const QString &table : threeColumnTables)
        expected << table + QLatin1Char(':') + left;
    expected << QStringLiteral("Yearly:") + yearlyRows;
    QCOMPARE(periodsLeft(f), expected.join(QLatin1Char('\n')));
    QStringList tables;
    // Yearly is left out on purpose: a table without the period column must not be in the record,
    // not even with 0.
    for (const QString &table : threeColumnTables)
        tables << table.toLower() + QLatin1Char(' ') + QString::number(deleted);
    tables.sort();
    QCOMPARE(deletedPerTable(record), tables.join(QStringLiteral(", ")));
    QCOMPARE(record.operation, QStringLiteral("remove-period"));
    QCOMPARE(record.inputs.value(QStringLiteral("year")).toInt(), year);
}

void PeriodRemovalTest::rowsBeforeAreKept_data()
{
    test::addSchoolProviderRows();
}

void PeriodRemovalTest::rowsBeforeAreKept()
{
    QFETCH(QString, provider);
    SchoolFixture f(1, provider);
    addStudents(f);
    // addPeriod leaves Days null, so 12 marks the very row that the removal is about to delete.
    f.exec(QStringLiteral(
        "update dbo.Attendance set Days = 12 where STUDENTCODE = 7 and TimeYear = 95 and TIMEDORE = 2"));

    const ChangeRecord record
        = removePeriod(f.connection(), StudentCode::fromText(QStringLiteral("7")), 95, 2, gate);

    // Code 7 has one 95-2 row in each listed table. A row of 95-1 or of another student would
    // raise the count of 1 checked below.
    QCOMPARE(record.before.size(), std::size_t(threeColumnTables.size()));
    for (const TableRows &rows : record.before) {
        QCOMPARE(rows.rows.size(), std::size_t(1));
        QCOMPARE(rows.columns.size(), rows.rows[0].size());
        if (rows.table.compare(QStringLiteral("Attendance"), Qt::CaseInsensitive) == 0) {
            QCOMPARE(rows.columns.join(QLatin1Char(',')).toLower(),
                QStringLiteral("studentcode,timeyear,timedore,days"));
            QCOMPARE(rows.rows[0][0].toLongLong(), 7);
            QCOMPARE(rows.rows[0][2].toLongLong(), 2);
            QCOMPARE(rows.rows[0][3].toLongLong(), 12);
        }
    }
}

void PeriodRemovalTest::outOfRangeRefused_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("names");
    // The text in names is how the message must begin: the refused field and its value. With the
    // accepted ends in removesOnePeriod_data, these rows fix the ranges at 0 to 200 for the year
    // and 1 to 6 for the period.
    QTest::newRow("year below 0") << -1 << 1 << QStringLiteral("سال -1");
    QTest::newRow("year above 200") << 201 << 1 << QStringLiteral("سال 201");
    QTest::newRow("period 0") << 95 << 0 << QStringLiteral("دوره 0");
    QTest::newRow("period 7") << 95 << 7 << QStringLiteral("دوره 7");
}

void PeriodRemovalTest::outOfRangeRefused()
{
    QFETCH(int, year);
    QFETCH(int, period);
    QFETCH(QString, names);
    SchoolFixture f(1);
    addStudents(f);
    const QString before = periodsLeft(f);

    try {
        removePeriod(f.connection(), StudentCode::fromText(QStringLiteral("7")), year, period, gate);
        QFAIL("refused nothing");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(names), qPrintable(error.message()));
    }
    QCOMPARE(periodsLeft(f), before);
}

void PeriodRemovalTest::failureHalfWayChangesNothing_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("failing");
    addRowsPerProvider("the last table", QStringLiteral("StudentGuid"));
    addRowsPerProvider("Histories, half-way", QStringLiteral("Histories"));
}

void PeriodRemovalTest::failureHalfWayChangesNothing()
{
    QFETCH(QString, provider);
    QFETCH(QString, failing);
    SchoolFixture f(2, provider);
    addStudents(f);
    // Code 7 has a 95-1 row in every table, so the failing table has something to delete when its
    // turn comes.
    f.failOnDelete(failing);
    const QString before = periodsLeft(f);

    try {
        removePeriod(f.connection(), StudentCode::fromText(QStringLiteral("7")), 95, 1, gate);
        QFAIL("the removal went through");
    } catch (const Error &error) {
        // Looking for this text keeps an error of another cause from passing as the planned
        // failure.
        QVERIFY2(error.message().contains(QStringLiteral("boom")), qPrintable(error.message()));
    }
    QCOMPARE(periodsLeft(f), before);
}

void PeriodRemovalTest::previewChangesNothing_data()
{
    test::addSchoolProviderRows();
}

void PeriodRemovalTest::previewChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture f(1, provider);
    addStudents(f);
    const QString before = periodsLeft(f);
    const StudentCode seven = StudentCode::fromText(QStringLiteral("7"));

    // The preview has to come first. After the real removal the period would be gone, and its
    // counts could no longer match.
    const ChangeRecord preview = removePeriod(f.connection(), seven, 95, 1, gate, true);
    QCOMPARE(periodsLeft(f), before);
    const ChangeRecord done = removePeriod(f.connection(), seven, 95, 1, gate);

    QCOMPARE(deletedPerTable(preview), deletedPerTable(done));
    QVERIFY(periodsLeft(f) != before);
}

// The Q_OBJECT class is defined in a source file, so its moc output is included below the class;
// without it the class would not link.
SABT_TEST(PeriodRemovalTest)
#include "tst_periodremoval.moc"
