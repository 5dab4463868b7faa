// Restoring the local reference tables into a school database, on every
// school provider.
#include "ConverterFixture.h"
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "converter/ReferenceCopy.h"
#include "converter/ReferenceRestore.h"
#include "db/Error.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace sabt;
using test::addRowsPerProvider;
using test::CompanionFixture;
using test::LocalFile;
using test::SchoolFixture;

namespace {

// A change log of the test's own.
struct TestLog {
    // The folder must stay declared before the log: members are built in this order, and the log
    // takes its path from the folder. They are destroyed in reverse, so the folder outlives the
    // log.
    QTemporaryDir dir;
    ChangeLog log { dir.path() };

    // Gives the newest entry as JSON, or an empty object when nothing was logged, so a caller's
    // comparison fails instead of reading the back of an empty vector.
    QJsonObject lastLine() const
    {
        const std::vector<JournalEntry> entries = log.entries();
        return entries.empty() ? QJsonObject() : entries.back().toJson();
    }
};

// Copies every reference box of the kind into the local file. It opens the file itself, so a test
// can call it for several kinds in turn, as kindTakesItsOwnTables() does.
void copyAll(SchoolConnection &connection, int kind, const LocalFile &file)
{
    auto local = file.open();
    copyReferenceTables(connection, kind, allReferenceBoxes(), *local);
}

RestoreResult restore(SchoolConnection &connection, int kind, const LocalFile &file, ChangeLog &log)
{
    auto local = file.open();
    return restoreReferenceTables(connection, kind, *local, file.path(), {}, log);
}

// Writes each table as "local>destination written/refused" in the order of the result, for example
// "Regions>Regions 3/1". One comparison thus checks the names, the order of the tables and both
// counts.
QString restoredTables(const RestoreResult &result)
{
    QStringList tables;
    for (const RestoredTable &table : result.tables)
        tables << QStringLiteral("%1>%2 %3/%4")
                      .arg(table.localTable, table.destination)
                      .arg(table.written)
                      .arg(table.refused);
    return tables.join(QStringLiteral(", "));
}

// Three regions, one province and one school, with no majors or courses: the tests that count rows
// expect 3, 1 and 1, and 0 for the tables left empty.
void fillReference(SchoolFixture &school, int schoolCode)
{
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (1, 'a', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (2, 'b', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (3, 'c', 2)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, 'o')"));
    // The school's name column depends on the kind: Name for the Niro kinds, SchoolName for the
    // others. The two codes and the name are otherwise filled alike.
    auto q = school.connection().prepare(isNiroKind(school.context().madrese)
            ? QStringLiteral("INSERT INTO dbo.schools (SchoolCode, Name, RegionCode) VALUES (?, ?, 1)")
            : QStringLiteral(
                "INSERT INTO dbo.schools (SchoolCode, SchoolName, RegionCode) VALUES (?, ?, 1)"));
    // The code is repeated in the name, so a restored row shows which source it came from.
    q->bindAll(schoolCode, QStringLiteral("دبیرستان %1").arg(schoolCode));
    q->exec();
}

// The columns of a family's tables that the copy renamed.
struct RenamedSources {
    QString schoolName, expired, sex, grade, courseName;
};

// The values stand in the order of the struct's fields. A family that is neither niro nor
// companion falls through to the last return, where only the sex column still differs: SchoolSex
// for rahnamaee, SchoolGender for the rest.
RenamedSources renamedSources(const QString &family)
{
    if (family == QLatin1String("niro"))
        return { QStringLiteral("Name"), QStringLiteral("Expired"), QStringLiteral("Sex"),
            QStringLiteral("Grade"), QStringLiteral("Name") };
    if (family == QLatin1String("companion"))
        return { QStringLiteral("Name"), QStringLiteral("Expired"), QStringLiteral("Sex"),
            QStringLiteral("GradeID"), QStringLiteral("CourseName") };
    return { QStringLiteral("SchoolName"), QStringLiteral("ExpireYear"),
        family == QLatin1String("rahnamaee") ? QStringLiteral("SchoolSex") : QStringLiteral("SchoolGender"),
        QStringLiteral("Grade"), QStringLiteral("CourseName") };
}

// One school, region, province, major course (grade bit 8: the fourth grade)
// and course, named in Persian, in a school database of the family.
void fillNamed(SchoolConnection &school, const QString &family)
{
    const RenamedSources columns = renamedSources(family);
    // A statement without a placeholder is run with the default, invalid QVariant, and then
    // nothing is bound.
    const auto run = [&school](const QString &sql, const QVariant &value = {}) {
        auto q = school.prepare(sql);
        if (value.isValid())
            q->bindValue(1, value);
        q->exec();
    };
    // The column names go in through arg(), since a placeholder can stand only for a value; the
    // Persian name is bound. The 1399 and the 2 are the expiry year and the sex that
    // namesComeBack() looks for.
    run(QStringLiteral(
            "INSERT INTO dbo.schools (SchoolCode, %1, %2, %3, RegionCode) VALUES (111, ?, 1399, 2, 1)")
            .arg(columns.schoolName, columns.expired, columns.sex),
        QStringLiteral("دبيرستان پسرانه"));
    run(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (1, ?, 1)"),
        QStringLiteral("ناحيه يك"));
    run(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, ?)"), QStringLiteral("كرمانشاه"));
    // The name column of Majors is chosen here because RenamedSources has no field for it;
    // namesComeBack() does not read this table back.
    run(QStringLiteral("INSERT INTO dbo.Majors (MajorCode, %1) VALUES (7, 'm')")
            .arg(family == QLatin1String("niro") ? QStringLiteral("Name") : QStringLiteral("MajorName")));
    run(QStringLiteral("INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, EndDate) "
                       "VALUES (7, 100, 8, 1380, 0)"));
    run(QStringLiteral(
            "INSERT INTO dbo.Courses (CourseCode, %1, TheoryWeekTime, PracticalWeekTime, SumWeekTime)"
            " VALUES (100, ?, 2, 1, 3)")
            .arg(columns.courseName),
        QStringLiteral("پيام هاي آسماني"));
}

} // namespace

// The tests fill the local file by copying from a source database or by writing its tables by
// hand, restore it into a separate destination, and then compare the summary of restoredTables(),
// the log lines and the rows that arrived. Some also read the change log. Each test runs for each
// provider, through the data function beside it.
class ReferenceRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void restoringTwice_data();
    void restoringTwice();
    void kindTakesItsOwnTables_data() { test::addSchoolProviderRows(); }
    void kindTakesItsOwnTables();
    void companionFilledColumnForColumn_data() { test::addSchoolProviderRows(); }
    void companionFilledColumnForColumn();
    void valuesAndRowsRefusedOneByOne_data() { test::addSchoolProviderRows(); }
    void valuesAndRowsRefusedOneByOne();
    void valuesTakenAlike_data();
    void valuesTakenAlike();
    void namesComeBack_data();
    void namesComeBack();
    void destinationMissingAColumn_data() { test::addSchoolProviderRows(); }
    void destinationMissingAColumn();
    void missingTablesStopTheRun_data();
    void missingTablesStopTheRun();
};

void ReferenceRestoreTest::restoringTwice_data()
{
    // The provider must be the first column: addRowsPerProvider() fills it and puts the values
    // passed to it in the columns after it.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("uniqueKey");
    addRowsPerProvider("Regions with its key", true);
    addRowsPerProvider("Regions without a key", false);
}

// Without a key the rows go in twice; with one, the second restore logs one
// line per refused row and writes the rest.
void ReferenceRestoreTest::restoringTwice()
{
    QFETCH(QString, provider);
    QFETCH(bool, uniqueKey);
    SchoolFixture source(1, provider);
    fillReference(source, 111);
    LocalFile file;
    copyAll(source.connection(), 1, file);

    SchoolFixture destination(1, provider);
    // The table is made again with the same columns but no key, so that nothing refuses a region
    // that is already there.
    if (!uniqueKey) {
        destination.exec(QStringLiteral("DROP TABLE dbo.Regions"));
        destination.exec(
            QStringLiteral("CREATE TABLE dbo.Regions (RegionCode int, Name nvarchar(30), OstanCode int)"));
    }
    TestLog log;
    const RestoreResult first = restore(destination.connection(), 1, file, log.log);
    QVERIFY2(first.log.isEmpty(), qPrintable(first.log.join(QLatin1Char('\n'))));
    // Empty tables are listed too, with 0/0, so the summary shows the whole order of the run:
    // schools, regions, provinces, major courses, courses.
    QCOMPARE(restoredTables(first),
        QStringLiteral("schoolsNir>schools 1/0, Regions>Regions 3/0, Ostans>Ostans 1/0, "
                       "MajorCoursesNir>MajorCourses 0/0, CoursesNir>Courses 0/0"));

    const RestoreResult second = restore(destination.connection(), 1, file, log.log);
    // Only Regions loses its key in this test. The school and the province are therefore refused
    // the second time in both cases.
    QCOMPARE(restoredTables(second),
        QStringLiteral("schoolsNir>schools 0/1, Regions>Regions %1, Ostans>Ostans 0/1, "
                       "MajorCoursesNir>MajorCourses 0/0, CoursesNir>Courses 0/0")
            .arg(uniqueKey ? QStringLiteral("0/3") : QStringLiteral("3/0")));
    // One line for each refused row: one school, three regions and one province make 5. Without
    // the key on Regions its three lines fall away and 2 remain.
    QCOMPARE(second.log.size(), uniqueKey ? 5 : 2);
    const QString regionLine
        = QStringLiteral("Error copying table \"Regions\". Record #%1 was not imported due to error: ");
    // Records are numbered from 1 within their table. Without the key, none of the three lines may
    // appear.
    for (int record = 1; record <= 3; ++record) {
        const bool logged = std::any_of(second.log.cbegin(), second.log.cend(),
            [&](const QString &line) { return line.startsWith(regionLine.arg(record)); });
        QCOMPARE(logged, uniqueKey);
    }
    // The school's line comes first because its table is restored first.
    QVERIFY(second.log.first().startsWith(
        QStringLiteral("Error copying table \"schoolsNir\". Record #1 was not imported due to error: ")));
    // Without the key the three rows of each restore are all kept, 3 + 3 = 6.
    QCOMPARE(destination.value(QStringLiteral("SELECT count(*) FROM dbo.Regions")),
        uniqueKey ? QStringLiteral("3") : QStringLiteral("6"));

    // The newest entry belongs to the second restore. Its tables stand in the order of the run, so
    // index 1 is Regions, after the schools.
    const QJsonObject line = log.lastLine();
    QCOMPARE(line.value(QStringLiteral("operation")).toString(), QStringLiteral("reference-restore"));
    const QJsonObject regions = line.value(QStringLiteral("tables")).toArray().at(1).toObject();
    QCOMPARE(regions.value(QStringLiteral("table")).toString(), QStringLiteral("Regions"));
    QCOMPARE(regions.value(QStringLiteral("written")).toInteger(), uniqueKey ? 0 : 3);
    QCOMPARE(regions.value(QStringLiteral("refused")).toInteger(), uniqueKey ? 3 : 0);
}

// The file holds the tables of two kinds; a kind-3 restore takes its own.
void ReferenceRestoreTest::kindTakesItsOwnTables()
{
    QFETCH(QString, provider);
    LocalFile file;
    SchoolFixture niro(1, provider);
    fillReference(niro, 111);
    copyAll(niro.connection(), 1, file);
    SchoolFixture rahnamaee(3, provider);
    fillReference(rahnamaee, 333);
    // Only the kind-3 source gets a major course. The 1/0 below can therefore not come from the
    // kind-1 tables in the same file.
    rahnamaee.exec(QStringLiteral("INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, "
                                  "EndDate) VALUES (3, 10, 1, 1380, 0)"));
    copyAll(rahnamaee.connection(), 3, file);

    SchoolFixture destination(3, provider);
    TestLog log;
    const RestoreResult result = restore(destination.connection(), 3, file, log.log);
    // Regions and Ostans have one name for both kinds. Each source held three regions and one
    // province, so 3/0 and 1/0 show that the second copy replaced the rows of the first and did
    // not add to them.
    QCOMPARE(restoredTables(result),
        QStringLiteral("schoolsRah>schools 1/0, Regions>Regions 3/0, Ostans>Ostans 1/0, "
                       "MajorCoursesRah>MajorCourses 1/0, CoursesRah>Courses 0/0"));
    // Code 333 is the school of the second source; the school 111 of the first must not come
    // along.
    QCOMPARE(destination.value(QStringLiteral("SELECT SchoolCode, SchoolName FROM dbo.schools")),
        QStringLiteral("333|دبیرستان 333"));
    QCOMPARE(
        destination.value(QStringLiteral("SELECT MajorCode, CourseCode, StartDate FROM dbo.MajorCourses")),
        QStringLiteral("3|10|1380"));
}

// The local tables have the companion layout: its majors and courses come
// back column for column.
void ReferenceRestoreTest::companionFilledColumnForColumn()
{
    QFETCH(QString, provider);
    CompanionFixture source(provider);
    source.exec(QStringLiteral("INSERT INTO dbo.MajorCourses (MajorCode, MajorName, MinFinal, CourseType, "
                               "StartDate, EndDate, GradeID,"
                               " StartDateFinal, EndDateFinal, Branchcode, Branch, mStartDate, mEndDate, "
                               "Field, CodeKar, OptionalUnits,"
                               " PublicUnits, GraduateUnits, FirstYearMajorCode, CourseCode, codenoedars, "
                               "noedars, Priority, Equivalent,"
                               " AlternativeCourseCode) VALUES (10, 'm', 10.5, 3, 1380, 0, 1, 1390, 0, 1, "
                               "'b', 1381, 1399, 2, 'K', 4, 60,"
                               " 96, 10, 5406, 1, 'n', 1, 1, 5413)"));
    // This row sets only its two codes, so the comparison also covers columns that were never
    // given a value.
    source.exec(QStringLiteral("INSERT INTO dbo.MajorCourses (MajorCode, CourseCode) VALUES (11, 100)"));
    source.exec(QStringLiteral(
        "INSERT INTO dbo.Courses (CourseCode, TheoryWeekTime, PracticalWeekTime, SumWeekTime, CourseName, "
        "Units,"
        " MinScore, StartValidate, EndValidate, CourseFlag, ScoreType, GroupOne, GroupTwo, TermA, TermB, "
        "HardDegree,"
        " EstandardCode, Degree, Motavalli, NumberOfKardaneshTerm, TeoricTermHoure, PracticalTermHoure,"
        " SumTermHoure, MajorOfTeaching, PreviousCourseCode) VALUES (100, 2, 1, 3, 'c', 3, 9.75, 1380, 0, 0, "
        "1, 1, 2,"
        " 3, 4, 5, 'E', 6, 7, 8, 9, 10, 11, 'T', 90)"));
    LocalFile file;
    copyAll(source.connection(), 1, file);

    // Source and destination are in use at the same time, so the second companion gets a database
    // name of its own.
    CompanionFixture destination(provider, QStringLiteral("kelvaro_d12346"));
    TestLog log;
    // The result is not looked at; the comparison of whole rows below decides.
    restore(destination.connection(), 1, file, log.log);
    for (const char *table : { "MajorCourses", "Courses" }) {
        // SELECT * compares the columns in table order as well as their values. The course codes
        // 100 and 5406 differ, so the ORDER BY fixes the order of the rows.
        const QString all
            = QStringLiteral("SELECT * FROM dbo.%1 ORDER BY CourseCode").arg(QLatin1String(table));
        QCOMPARE(destination.value(all), source.value(all));
    }
}

// A text a numeric column cannot take goes in as null, with a line; a row
// the destination refuses is skipped, with a line; the rows after both go in.
void ReferenceRestoreTest::valuesAndRowsRefusedOneByOne()
{
    QFETCH(QString, provider);
    LocalFile file;
    {
        auto local = file.open();
        // OstanCode is declared TEXT so that SQLite keeps 'abc' and ' 8 ' as texts, and the
        // restore has to convert them. The local name regionname belongs to the destination's
        // Name.
        local->execute(
            QStringLiteral("CREATE TABLE Regions (RegionCode INTEGER, regionname TEXT, OstanCode TEXT)"));
        // Record 1 has a text that is no number, record 3 repeats the key 2 of record 2, and
        // record 4 is a number between blanks, which must arrive as 8.
        local->execute(
            QStringLiteral("INSERT INTO Regions VALUES (1, 'a', 'abc'), (2, 'b', '7'), (2, 'dup', '1'),"
                           " (3, 'c', ' 8 ')"));
        // Ostans may be empty but must exist, because a restore stops at a table that is missing
        // from the file.
        local->execute(QStringLiteral("CREATE TABLE Ostans (OstanCode INTEGER, ostanname TEXT)"));
    }
    SchoolFixture destination(1, provider);
    // The code merge and the course-group transfer leave the session with
    // XACT_ABORT on; a refused row must still not end the table's transaction.
    if (destination.onServer())
        destination.exec(QStringLiteral("SET XACT_ABORT ON"));
    TestLog log;
    // A kind outside 1 to 6 restores Regions and Ostans alone.
    const RestoreResult result = restore(destination.connection(), 0, file, log.log);
    // Record 1 counts as written although its province code became null. Only the repeated key is
    // refused, hence 3/1.
    QCOMPARE(restoredTables(result), QStringLiteral("Regions>Regions 3/1, Ostans>Ostans 0/0"));
    QCOMPARE(result.log.size(), 2);
    // The number in a line is the record's position in the local table and not its key: the
    // refused record #3 below has region code 2.
    QCOMPARE(result.log[0],
        QStringLiteral(
            "Error copying table \"Regions\". Record #1, field 'OstanCode' was copied with Null value due "
            "to error: 'abc' is not a valid integer value"));
    QVERIFY(result.log[1].startsWith(
        QStringLiteral("Error copying table \"Regions\". Record #3 was not imported due to error: ")));
    // A null is shown as "-", columns are parted by "|" and rows by ";". The row 2|7 is the first
    // one with that key, not the refused one.
    QCOMPARE(destination.value(
                 QStringLiteral("SELECT RegionCode, OstanCode FROM dbo.Regions ORDER BY RegionCode")),
        QStringLiteral("1|-;2|7;3|8"));
}

void ReferenceRestoreTest::valuesTakenAlike_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("value"); // as SQLite writes it, in a local column of no type
    QTest::addColumn<QString>("type"); // of the destination column
    QTest::addColumn<bool>("rowRefused"); // a row the destination refuses comes after
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("problem"); // the log's reason, when the value is stored as null
    // An invalid QVariant stands for null in the column "expected".
    const QVariant null;
    // Turns the literals into the types of the columns, in the order declared above. The value and
    // the problem are read as UTF-8 because one case has Persian digits; the type is plain ASCII.
    const auto add = [](const char *name, const char *value, const char *type, bool rowRefused,
                         const QVariant &expected, const char *problem) {
        test::addRowsPerProvider(name, QString::fromUtf8(value), QString::fromLatin1(type), rowRefused,
            expected, QString::fromUtf8(problem));
    };
    add("an integer", "7", "int", false, qint64(7), "");
    // A real without a fraction is accepted by an integer column, while 7.5 in the next row is not
    // rounded or cut but becomes null.
    add("a whole real", "7.0", "int", false, qint64(7), "");
    add("a fraction", "7.5", "int", false, null, "'7.5' is not a valid integer value");
    // The same value again, followed by a refused row. On SQLite this moves the table from the
    // single statement to the row-by-row way, and the outcome must not change.
    add("a fraction, a row refused", "7.5", "int", true, null, "'7.5' is not a valid integer value");
    add("digits as text", "'12'", "int", false, qint64(12), "");
    add("digits as text, a row refused", "'12'", "int", true, qint64(12), "");
    add("blanks and a sign", "' -12 '", "int", false, qint64(-12), "");
    add("a text that is no number", "'abc'", "int", false, null, "'abc' is not a valid integer value");
    add("a text that is no number, a row refused", "'abc'", "int", true, null,
        "'abc' is not a valid integer value");
    // Only ASCII digits count as a number here; the line repeats the text as it was found.
    add("Persian digits", "'۱۲'", "int", false, null, "'۱۲' is not a valid integer value");
    // A 64-bit integer ends near 9.22e18, so this whole number does not fit. The line shows the
    // real as it is printed, '1e+19', and not as it was typed.
    add("a real beyond the integers", "1e19", "int", false, null, "'1e+19' is not a valid integer value");
    // A null that was null already is no problem, so no line is expected, unlike the other cases
    // that end in null.
    add("a null", "NULL", "int", false, null, "");
    add("a fraction into a real column", "7.5", "float", false, 7.5, "");
    add("a number as text into a real column", "'2.5'", "float", false, 2.5, "");
    add("a text that is no number into a real column", "'x'", "float", false, null,
        "'x' is not a valid floating point value");
}

// A value goes in as the same value, or as null with the same line, on
// every provider, whether the table goes in by one statement (SQLite) or
// row by row (SQL Server, and SQLite once a row is refused).
void ReferenceRestoreTest::valuesTakenAlike()
{
    QFETCH(QString, provider);
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(bool, rowRefused);
    QFETCH(QVariant, expected);
    QFETCH(QString, problem);
    LocalFile file;
    {
        auto local = file.open();
        // OstanCode has no declared type, so SQLite converts nothing on insert: '12' stays a text
        // and 7.0 stays a real. With a numeric type the cases would change before the restore saw
        // them.
        local->execute(
            QStringLiteral("CREATE TABLE Regions (RegionCode INTEGER, regionname TEXT, OstanCode)"));
        // The value is put into the statement as SQL text, which keeps its quotes and so its type.
        // It sits between two good rows, which must arrive whatever becomes of it.
        local->execute(
            QStringLiteral("INSERT INTO Regions VALUES (1, 'a', 5), (2, 'b', %1), (3, 'c', 6)").arg(value));
        // Repeats key 3 as the fourth record, so the rows before it have already been handled when
        // the destination refuses it.
        if (rowRefused)
            local->execute(QStringLiteral("INSERT INTO Regions VALUES (3, 'again', 6)"));
        local->execute(QStringLiteral("CREATE TABLE Ostans (OstanCode INTEGER, ostanname TEXT)"));
    }
    SchoolFixture destination(1, provider);
    destination.exec(QStringLiteral("DROP TABLE dbo.Regions"));
    // The column takes the type of the case. The primary key is needed too, since it is what
    // refuses the repeated region code.
    destination.exec(QStringLiteral(
        "CREATE TABLE dbo.Regions (RegionCode int PRIMARY KEY, Name nvarchar(30), OstanCode %1)")
                         .arg(type));
    TestLog log;
    const RestoreResult result = restore(destination.connection(), 0, file, log.log);

    // The row with the tested value always counts as written, even when the value became null.
    QCOMPARE(restoredTables(result),
        QStringLiteral("Regions>Regions 3/%1, Ostans>Ostans 0/0").arg(rowRefused ? 1 : 0));
    QStringList lines;
    if (!problem.isEmpty())
        lines << QStringLiteral(
                     "Error copying table \"Regions\". Record #2, field 'OstanCode' was copied with "
                     "Null value due to error: ")
                + problem;
    // The line about the value comes before the one about the refused row. Checking the size as
    // well makes sure that a table restored row by row after a refusal does not log the same value
    // twice.
    QCOMPARE(result.log.mid(0, lines.size()), lines);
    QCOMPARE(result.log.size(), lines.size() + (rowRefused ? 1 : 0));
    if (rowRefused)
        QVERIFY(result.log.last().startsWith(
            QStringLiteral("Error copying table \"Regions\". Record #4 was not imported due to error: ")));
    // The neighbours keep their own values, 5 and 6: a value that cannot be taken affects no other
    // row.
    QCOMPARE(destination.value(QStringLiteral("SELECT RegionCode, Name FROM dbo.Regions WHERE OstanCode = 5"
                                              " OR OstanCode = 6 ORDER BY RegionCode")),
        QStringLiteral("1|a;3|c"));
    // The database does the comparing, so the test does not depend on how a driver prints a number
    // such as 7.5. Null needs its own statement, because "= NULL" matches no row in SQL.
    auto second = destination.connection().prepare(expected.isNull()
            ? QStringLiteral("SELECT count(*) FROM dbo.Regions WHERE RegionCode = 2 AND OstanCode IS NULL")
            : QStringLiteral("SELECT count(*) FROM dbo.Regions WHERE RegionCode = 2 AND OstanCode = ?"));
    if (!expected.isNull())
        second->bindValue(1, expected);
    QVERIFY(second->next());
    QCOMPARE(second->int64(0), 1);
    second.reset();

    // The journal keeps the rows of a table restored by one statement by
    // their rowids, of one restored row by row by their keys.
    const bool byRowids = !destination.onServer() && !rowRefused;
    // This log has seen a single restore, so the blocks of its newest entry are those of the run
    // above.
    for (const JournalBlock &block : log.log.blocks(log.log.entries().back().id)) {
        if (block.table == QLatin1String("Regions"))
            QCOMPARE(block.kind, byRowids ? TableRows::Kind::AddedRowids : TableRows::Kind::Added);
    }
}

void ReferenceRestoreTest::namesComeBack_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("destinationFamily");
    addRowsPerProvider("Niro", QStringLiteral("niro"), QStringLiteral("niro"));
    addRowsPerProvider("Rahnamaee", QStringLiteral("rahnamaee"), QStringLiteral("rahnamaee"));
    addRowsPerProvider("Tosifi", QStringLiteral("tosifi"), QStringLiteral("tosifi"));
    // The source and destination columns differ here: the grade goes from Grade to GradeID and the
    // course's name from Name to CourseName. The three rows above return to the family they came
    // from.
    addRowsPerProvider("Niro into a companion", QStringLiteral("niro"), QStringLiteral("companion"));
}

// The names, the expiry year, the school's sex and the grade the copy read
// under other names come back into the columns they were read from, and
// into a companion's own columns; nothing of it is logged.
void ReferenceRestoreTest::namesComeBack()
{
    QFETCH(QString, provider);
    QFETCH(QString, family);
    QFETCH(QString, destinationFamily);
    // Picks one kind for each family: 3 for rahnamaee, 5 for tosifi and 1 for niro. Copy and
    // restore must get the same kind, since it decides which local tables are used.
    const int kind = family == QLatin1String("rahnamaee") ? 3 : (family == QLatin1String("tosifi") ? 5 : 1);
    SchoolFixture source(kind, provider);
    fillNamed(source.connection(), family);
    LocalFile file;
    copyAll(source.connection(), kind, file);

    // The two fixtures are different types, so exactly one pointer is filled. The reference below
    // borrows that fixture's connection, and the pointers must live as long as it is used.
    std::unique_ptr<SchoolFixture> school;
    std::unique_ptr<CompanionFixture> companion;
    if (destinationFamily == QLatin1String("companion"))
        companion = std::make_unique<CompanionFixture>(provider);
    else
        school = std::make_unique<SchoolFixture>(kind, provider);
    SchoolConnection &destination = school ? school->connection() : companion->connection();
    TestLog log;
    const RestoreResult result = restore(destination, kind, file, log.log);
    QVERIFY2(result.log.isEmpty(), qPrintable(result.log.join(QLatin1Char('\n'))));

    // The columns are those of the destination's family; for a companion they are not the ones
    // fillNamed() wrote to.
    const RenamedSources columns = renamedSources(destinationFamily);
    // The tables are joined without a condition. Each holds one row, so the product is one row
    // too, and an empty or doubled table would change the result.
    QCOMPARE(
        test::rowsOf(destination.db(),
            QStringLiteral(
                "SELECT s.%1, s.%2, s.%3, r.Name, o.Name, m.%4, c.%5 FROM dbo.schools s, dbo.Regions r,"
                " dbo.Ostans o, dbo.MajorCourses m, dbo.Courses c")
                .arg(columns.schoolName, columns.expired, columns.sex, columns.grade, columns.courseName)),
        QStringLiteral("دبيرستان پسرانه|1399|2|ناحيه يك|كرمانشاه|8|پيام هاي آسماني"));
}

// A local column with no counterpart in the destination, here OstanCode, is left out without a
// line, and the rows still go in with the columns that remain.
void ReferenceRestoreTest::destinationMissingAColumn()
{
    QFETCH(QString, provider);
    SchoolFixture source(1, provider);
    fillReference(source, 111);
    LocalFile file;
    copyAll(source.connection(), 1, file);
    SchoolFixture destination(1, provider);
    destination.exec(QStringLiteral("DROP TABLE dbo.Regions"));
    destination.exec(
        QStringLiteral("CREATE TABLE dbo.Regions (RegionCode int PRIMARY KEY, Name nvarchar(30))"));
    TestLog log;
    const RestoreResult result = restore(destination.connection(), 1, file, log.log);
    QVERIFY(result.log.isEmpty());
    QCOMPARE(destination.value(QStringLiteral("SELECT RegionCode FROM dbo.Regions ORDER BY RegionCode")),
        QStringLiteral("1;2;3"));
}

void ReferenceRestoreTest::missingTablesStopTheRun_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("copied");
    addRowsPerProvider("restore before any copy", false);
    addRowsPerProvider("destination without Ostans", true);
}

// The run stops at the missing table with a Persian sentence and the
// driver's text; the tables before it stay written.
void ReferenceRestoreTest::missingTablesStopTheRun()
{
    QFETCH(QString, provider);
    QFETCH(bool, copied);
    SchoolFixture source(1, provider);
    fillReference(source, 111);
    LocalFile file;
    // Without the copy the file does not exist yet; the restore opens it as a new, empty one, so
    // the first table it wants, schoolsNir, is missing.
    if (copied)
        copyAll(source.connection(), 1, file);
    SchoolFixture destination(1, provider);
    // Ostans comes third in the run, after the schools and Regions, so there are tables written
    // before the stop. It is dropped in both cases, but without a copy the run ends before
    // reaching it.
    destination.exec(QStringLiteral("DROP TABLE dbo.Ostans"));
    TestLog log;
    try {
        restore(destination.connection(), 1, file, log.log);
        QFAIL("the restore went on");
    } catch (const Error &error) {
        // The first line is the Persian sentence and is compared exactly. The driver's wording
        // differs by provider, so the lines after it need only name the table, in either case of
        // letters.
        const QStringList lines = error.message().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(error.message()));
        QCOMPARE(lines[0],
            copied ? QStringLiteral("جدول «Ostans» در پايگاه داده باز نشد.")
                   : QStringLiteral(
                       "جدول «schoolsNir» در پرونده مرجع نيست؛ نخست آن را از پايگاه داده اي از همين "
                       "نوع تبديل كنيد."));
        QVERIFY2(lines.mid(1)
                     .join(QLatin1Char('\n'))
                     .contains(copied ? QStringLiteral("Ostans") : QStringLiteral("schoolsNir"),
                         Qt::CaseInsensitive),
            qPrintable(error.message()));
    }
    // With the copy, the three regions were written before the stop and are not taken back.
    // Without it, the run ended at the schools and Regions is still empty.
    QCOMPARE(destination.value(QStringLiteral("SELECT count(*) FROM dbo.Regions")),
        copied ? QStringLiteral("3") : QStringLiteral("0"));
    // The exception does not bypass the change log: the stopped run has its entry, with the
    // outcome "failed".
    QCOMPARE(log.lastLine().value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
}

SABT_TEST(ReferenceRestoreTest)
#include "tst_referencerestore.moc"
