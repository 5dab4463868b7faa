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
    QTemporaryDir dir;
    ChangeLog log { dir.path() };

    QJsonObject lastLine() const
    {
        const std::vector<JournalEntry> entries = log.entries();
        return entries.empty() ? QJsonObject() : entries.back().toJson();
    }
};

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

void fillReference(SchoolFixture &school, int schoolCode)
{
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (1, 'a', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (2, 'b', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (3, 'c', 2)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, 'o')"));
    auto q = school.connection().prepare(isNiroKind(school.context().madrese)
            ? QStringLiteral("INSERT INTO dbo.schools (SchoolCode, Name, RegionCode) VALUES (?, ?, 1)")
            : QStringLiteral(
                "INSERT INTO dbo.schools (SchoolCode, SchoolName, RegionCode) VALUES (?, ?, 1)"));
    q->bindAll(schoolCode, QStringLiteral("دبیرستان %1").arg(schoolCode));
    q->exec();
}

} // namespace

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
    void destinationMissingAColumn_data() { test::addSchoolProviderRows(); }
    void destinationMissingAColumn();
    void missingTablesStopTheRun_data();
    void missingTablesStopTheRun();
};

void ReferenceRestoreTest::restoringTwice_data()
{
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
    if (!uniqueKey) {
        destination.exec(QStringLiteral("DROP TABLE dbo.Regions"));
        destination.exec(
            QStringLiteral("CREATE TABLE dbo.Regions (RegionCode int, Name nvarchar(30), OstanCode int)"));
    }
    TestLog log;
    const RestoreResult first = restore(destination.connection(), 1, file, log.log);
    QVERIFY2(first.log.isEmpty(), qPrintable(first.log.join(QLatin1Char('\n'))));
    QCOMPARE(restoredTables(first),
        QStringLiteral("schoolsNir>schools 1/0, Regions>Regions 3/0, Ostans>Ostans 1/0, "
                       "MajorCoursesNir>MajorCourses 0/0, CoursesNir>Courses 0/0"));

    const RestoreResult second = restore(destination.connection(), 1, file, log.log);
    QCOMPARE(restoredTables(second),
        QStringLiteral("schoolsNir>schools 0/1, Regions>Regions %1, Ostans>Ostans 0/1, "
                       "MajorCoursesNir>MajorCourses 0/0, CoursesNir>Courses 0/0")
            .arg(uniqueKey ? QStringLiteral("0/3") : QStringLiteral("3/0")));
    QCOMPARE(second.log.size(), uniqueKey ? 5 : 2);
    const QString regionLine
        = QStringLiteral("Error copying table \"Regions\". Record #%1 was not imported due to error: ");
    for (int record = 1; record <= 3; ++record) {
        const bool logged = std::any_of(second.log.cbegin(), second.log.cend(),
            [&](const QString &line) { return line.startsWith(regionLine.arg(record)); });
        QCOMPARE(logged, uniqueKey);
    }
    QVERIFY(second.log.first().startsWith(
        QStringLiteral("Error copying table \"schoolsNir\". Record #1 was not imported due to error: ")));
    QCOMPARE(destination.value(QStringLiteral("SELECT count(*) FROM dbo.Regions")),
        uniqueKey ? QStringLiteral("3") : QStringLiteral("6"));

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
    rahnamaee.exec(QStringLiteral("INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, "
                                  "EndDate) VALUES (3, 10, 1, 1380, 0)"));
    copyAll(rahnamaee.connection(), 3, file);

    SchoolFixture destination(3, provider);
    TestLog log;
    const RestoreResult result = restore(destination.connection(), 3, file, log.log);
    QCOMPARE(restoredTables(result),
        QStringLiteral("schoolsRah>schools 1/0, Regions>Regions 3/0, Ostans>Ostans 1/0, "
                       "MajorCoursesRah>MajorCourses 1/0, CoursesRah>Courses 0/0"));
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

    CompanionFixture destination(provider, QStringLiteral("kelvaro_d12346"));
    TestLog log;
    restore(destination.connection(), 1, file, log.log);
    for (const char *table : { "MajorCourses", "Courses" }) {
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
        local->execute(
            QStringLiteral("CREATE TABLE Regions (RegionCode INTEGER, regionname TEXT, OstanCode TEXT)"));
        local->execute(
            QStringLiteral("INSERT INTO Regions VALUES (1, 'a', 'abc'), (2, 'b', '7'), (2, 'dup', '1'),"
                           " (3, 'c', ' 8 ')"));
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
    QCOMPARE(restoredTables(result), QStringLiteral("Regions>Regions 3/1, Ostans>Ostans 0/0"));
    QCOMPARE(result.log.size(), 2);
    QCOMPARE(result.log[0],
        QStringLiteral(
            "Error copying table \"Regions\". Record #1, field 'OstanCode' was copied with Null value due "
            "to error: 'abc' is not a valid integer value"));
    QVERIFY(result.log[1].startsWith(
        QStringLiteral("Error copying table \"Regions\". Record #3 was not imported due to error: ")));
    QCOMPARE(destination.value(
                 QStringLiteral("SELECT RegionCode, OstanCode FROM dbo.Regions ORDER BY RegionCode")),
        QStringLiteral("1|-;2|7;3|8"));
}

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
    if (copied)
        copyAll(source.connection(), 1, file);
    SchoolFixture destination(1, provider);
    destination.exec(QStringLiteral("DROP TABLE dbo.Ostans"));
    TestLog log;
    try {
        restore(destination.connection(), 1, file, log.log);
        QFAIL("the restore went on");
    } catch (const Error &error) {
        const QStringList lines = error.message().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 2, qPrintable(error.message()));
        QCOMPARE(lines[0],
            copied ? QStringLiteral("جدول «Ostans» در پايگاه داده باز نشد.")
                   : QStringLiteral(
                       "جدول «schoolsNir» در پرونده مرجع نيست؛ نخست آن را از پايگاه داده اي از همين "
                       "نوع تبديل كنيد."));
        QVERIFY2(lines[1].contains(
                     copied ? QStringLiteral("Ostans") : QStringLiteral("schoolsNir"), Qt::CaseInsensitive),
            qPrintable(error.message()));
    }
    QCOMPARE(destination.value(QStringLiteral("SELECT count(*) FROM dbo.Regions")),
        copied ? QStringLiteral("3") : QStringLiteral("0"));
    QCOMPARE(log.lastLine().value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
}

SABT_TEST(ReferenceRestoreTest)
#include "tst_referencerestore.moc"
