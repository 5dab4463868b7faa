// Copying reference tables into the local file, on every school provider.
#include "ConverterFixture.h"
#include "support/TestRegistry.h"

#include "converter/ReferenceCopy.h"
#include "db/Error.h"

#include <QTest>

using namespace sabt;
using test::addRowsPerProvider;
using test::CompanionFixture;
using test::LocalFile;
using test::SchoolFixture;

// Lets the enum travel through QTest::addColumn and QFETCH. The macro specialises a Qt template,
// so it has to stand outside the namespaces below.
Q_DECLARE_METATYPE(sabt::ReferenceBox)

namespace {

// A school database of one kind, or a companion database.
struct Source {
    // Exactly one of the two pointers is set, and connection() and kind() choose by testing
    // school.
    Source(const QString &provider, const QString &family)
    {
        if (family == QLatin1String("companion"))
            companion = std::make_unique<CompanionFixture>(provider);
        else
            school = std::make_unique<SchoolFixture>(kindOf(family), provider);
    }
    // Only rahnamaee (3) and tosifi (5) are told apart. Any other text, niro as well as a misspelt
    // family, gives kind 1.
    static int kindOf(const QString &family)
    {
        return family == QLatin1String("rahnamaee") ? 3 : (family == QLatin1String("tosifi") ? 5 : 1);
    }
    SchoolConnection &connection() { return school ? school->connection() : companion->connection(); }
    // A companion database has no kind of its own here and is copied as kind 1, which is why its
    // expected tables carry the Nir names.
    int kind() const { return school ? school->context().madrese : 1; }

    std::unique_ptr<SchoolFixture> school;
    std::unique_ptr<CompanionFixture> companion;
};

// Positions in the statement start at 1 while the list starts at 0, so values[0] fills the first
// "?". Binding also keeps the Persian text out of the SQL.
void insert(SchoolConnection &connection, const QString &sql, const QList<QVariant> &values)
{
    auto q = connection.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i + 1, values[i]);
    q->exec();
}

// The local file is open only for this one call and is closed on return or when the copy throws.
// The checks then read it through connections of their own, and so see what was really left in the
// file.
CopyResult copy(SchoolConnection &connection, int kind, const QList<ReferenceBox> &boxes, const LocalFile &file,
    const ReferenceProgress &progress = {})
{
    auto local = file.open();
    return copyReferenceTables(connection, kind, boxes, *local, progress);
}

// Gives the names in the order the table declares them. For a table that does not exist
// group_concat still returns one row with a null, so the result is "-" and not "<no row>".
QString columnNames(const LocalFile &file, const QString &table)
{
    return file.rows(
        QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('%1')").arg(table));
}

// Longer than the 30 characters kept of a major's name; a shorter text would pass even if nothing
// were cut.
const QString longMajorName = QStringLiteral("رشته ای با نامی بسیار بلندتر از سی حرف برای برش");
// Longer than the 20 characters kept of a branch. The cut falls right after the space behind the
// fourth word, so the expected text ends in that space.
const QString longBranch = QStringLiteral("شاخه نظری با توضیحی بلندتر از بیست حرف");
const QString courseName = QStringLiteral("درسی با نام فارسی");

} // namespace

// Most data functions only supply the providers, so their tests run once for each. The first test
// has rows of its own that also name the family, the box and the expected table.
class ReferenceCopyTest : public QObject {
    Q_OBJECT
private slots:
    void localTablesAndColumns_data();
    void localTablesAndColumns();
    void niroMajorCoursesFlattened_data() { test::addSchoolProviderRows(); }
    void niroMajorCoursesFlattened();
    void niroCoursesOneRowPerPreviousCourse_data() { test::addSchoolProviderRows(); }
    void niroCoursesOneRowPerPreviousCourse();
    void tosifiGradeTranslated_data() { test::addSchoolProviderRows(); }
    void tosifiGradeTranslated();
    void rahnamaeeMajorNames_data() { test::addSchoolProviderRows(); }
    void rahnamaeeMajorNames();
    void nationalCodesFromCompanionOnly_data() { test::addSchoolProviderRows(); }
    void nationalCodesFromCompanionOnly();
    void noBoxTickedOnlyMakesTheFile_data() { test::addSchoolProviderRows(); }
    void noBoxTickedOnlyMakesTheFile();
    void copyingAgainReplaces_data() { test::addSchoolProviderRows(); }
    void copyingAgainReplaces();
    void failingStatementStopsTheRun_data() { test::addSchoolProviderRows(); }
    void failingStatementStopsTheRun();
    void stopHalfWayKeepsTheTable_data() { test::addSchoolProviderRows(); }
    void stopHalfWayKeepsTheTable();
};

// The local tables' names and columns, in order, spelled alike on every
// provider whatever the letter case the provider reports a result's columns in
// (SQLite names a subquery's column as the subquery spells it).
void ReferenceCopyTest::localTablesAndColumns_data()
{
    // The provider column comes first and is filled in by addRowsPerProvider. The arguments after
    // a row's name must follow the order of the remaining columns.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("family");
    QTest::addColumn<ReferenceBox>("box");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    const QString niroMajorCourses = QStringLiteral(
        "MajorCode,MajorName,MinFinal,CourseType,StartDate,EndDate,GradeID,StartDateFinal,EndDateFinal,"
        "Branchcode,"
        "Branch,mStartDate,mEndDate,Field,CodeKar,OptionalUnits,PublicUnits,GraduateUnits,FirstYearMajorCode,"
        "CourseCode,codenoedars,noedars,Priority,Equivalent,AlternativeCourseCode");
    const QString niroCourses = QStringLiteral(
        "CourseCode,TheoryWeekTime,PracticalWeekTime,SumWeekTime,CourseName,Units,MinScore,StartValidate,"
        "EndValidate,CourseFlag,ScoreType,GroupOne,GroupTwo,TermA,TermB,HardDegree,EstandardCode,Degree,"
        "Motavalli,"
        "NumberOfKardaneshTerm,TeoricTermHoure,PracticalTermHoure,SumTermHoure,MajorOfTeaching,"
        "PreviousCourseCode");
    // For kinds 3 and 5. The kind 1 table has schoolname before Expired, so its row below spells
    // out a list of its own.
    const QString schools = QStringLiteral(
        "SchoolCode,Expired,schoolname,StageType,SchoolType,PlaceType,Shift,SchoolModel,SchoolSex,"
        "RegionCode");
    const QString lowerMajorCourses
        = QStringLiteral("MajorCode,MajorName,GradeId,CourseCode,StartDate,EndDate");
    const QString lowerCourses
        = QStringLiteral("CourseCode,TheoryWeekTime,PracticalWeekTime,SumWeekTime,CourseName");
    addRowsPerProvider("times", QStringLiteral("niro"), ReferenceBox::Times, QStringLiteral("times"),
        QStringLiteral("timeyear,timedore,StartDate,EndDate,Title"));
    addRowsPerProvider("schoolsNir", QStringLiteral("niro"), ReferenceBox::Schools,
        QStringLiteral("schoolsNir"),
        QStringLiteral(
            "SchoolCode,schoolname,Expired,StageType,SchoolType,PlaceType,Shift,SchoolModel,SchoolSex,"
            "RegionCode"));
    addRowsPerProvider(
        "schoolsRah", QStringLiteral("rahnamaee"), ReferenceBox::Schools, QStringLiteral("schoolsRah"), schools);
    addRowsPerProvider("schoolsEbt", QStringLiteral("tosifi"), ReferenceBox::Schools, QStringLiteral("schoolsEbt"), schools);
    addRowsPerProvider("Regions", QStringLiteral("tosifi"), ReferenceBox::Regions, QStringLiteral("Regions"),
        QStringLiteral("RegionCode,regionname,OstanCode"));
    addRowsPerProvider("Ostans", QStringLiteral("rahnamaee"), ReferenceBox::Ostans, QStringLiteral("Ostans"),
        QStringLiteral("OstanCode,ostanname"));
    addRowsPerProvider("MajorCoursesNir", QStringLiteral("niro"), ReferenceBox::MajorCourses,
        QStringLiteral("MajorCoursesNir"), niroMajorCourses);
    // The same box, table and columns as for a school of kind 1, but read from a companion
    // database.
    addRowsPerProvider("MajorCoursesNir of a companion", QStringLiteral("companion"), ReferenceBox::MajorCourses,
        QStringLiteral("MajorCoursesNir"), niroMajorCourses);
    addRowsPerProvider(
        "CoursesNir", QStringLiteral("niro"), ReferenceBox::Courses, QStringLiteral("CoursesNir"), niroCourses);
    addRowsPerProvider("CoursesNir of a companion", QStringLiteral("companion"), ReferenceBox::Courses,
        QStringLiteral("CoursesNir"), niroCourses);
    addRowsPerProvider("MajorCoursesRah", QStringLiteral("rahnamaee"), ReferenceBox::MajorCourses,
        QStringLiteral("MajorCoursesRah"), lowerMajorCourses);
    addRowsPerProvider(
        "CoursesRah", QStringLiteral("rahnamaee"), ReferenceBox::Courses, QStringLiteral("CoursesRah"), lowerCourses);
    addRowsPerProvider("MajorCoursesEbt", QStringLiteral("tosifi"), ReferenceBox::MajorCourses,
        QStringLiteral("MajorCoursesEbt"), lowerMajorCourses);
    addRowsPerProvider(
        "CoursesEbt", QStringLiteral("tosifi"), ReferenceBox::Courses, QStringLiteral("CoursesEbt"), lowerCourses);
    addRowsPerProvider("meli", QStringLiteral("companion"), ReferenceBox::Meli, QStringLiteral("meli"),
        QStringLiteral("Cod,Shahr,Ostan"));
}

void ReferenceCopyTest::localTablesAndColumns()
{
    QFETCH(QString, provider);
    QFETCH(QString, family);
    QFETCH(ReferenceBox, box);
    QFETCH(QString, table);
    QFETCH(QString, columns);
    Source source(provider, family);
    LocalFile file;
    // No rows are inserted beforehand, so the table must be created with its full column list even
    // when there is nothing to copy.
    const CopyResult result = copy(source.connection(), source.kind(), { box }, file);
    // QCOMPARE wants the same type on both sides, hence the size_t here and the std::int64_t for
    // row counts.
    QCOMPARE(result.tables.size(), size_t(1));
    QCOMPARE(result.tables[0].table, table);
    QCOMPARE(file.tables(), table);
    // The comparison is case sensitive, so Branchcode in place of BranchCode is part of what is
    // checked.
    QCOMPARE(columnNames(file, table), columns);
}

void ReferenceCopyTest::niroMajorCoursesFlattened()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    SchoolConnection &c = school.connection();
    insert(c,
        QStringLiteral("INSERT INTO dbo.Majors (MajorCode, Name, Branch, SubBranch, StartDate, EndDate, Field, CodeKar,"
                       " OptionalUnits, PublicUnits, GraduateUnits, FirstYearMajorCode)"
                       " VALUES (10, ?, 1, 0, 1380, 1399, 2, 'K-10', 4, 60, 96, 10)"),
        { longMajorName });
    insert(c, QStringLiteral("INSERT INTO dbo.EnumBranchTypes (Code, Description) VALUES (1, ?)"), { longBranch });
    const QString course = QStringLiteral(
        "INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, EndDate, MinFinal, CourseType,"
        " StartDateFinal, EndDateFinal) VALUES (?, ?, 1, 1380, 0, 10, ?, 1390, ?)");
    // The values are major, course, CourseType and EndDateFinal. Type 3 with an EndDateFinal of 0
    // makes 5406 a final exam, codenoedars 1. Course 5407 fails on its type 2 and course 5408 on
    // its end date 1395, so both get 0.
    insert(c, course, { 10, 5406, 3, 0 });
    insert(c, course, { 10, 5407, 2, 0 });
    insert(c, course, { 10, 5408, 3, 1395 });
    insert(c, course, { 10, 100, 2, 0 });
    // Major 99 has no row in Majors. For kind 1 the course is still copied, with a null name and
    // branch.
    insert(c, course, { 99, 300, 2, 0 });
    const QString alternative = QStringLiteral(
        "INSERT INTO dbo.AlternativeCourses1 (CourseCode, MajorCode, Priority, Equivalent, AlternativeCourseCode)"
        " VALUES (100, 10, ?, 1, ?)");
    // Two alternatives for course 100 turn its one row into two, with Priority 1 and 2.
    insert(c, alternative, { 1, 200 });
    insert(c, alternative, { 2, 201 });

    LocalFile file;
    copy(c, 1, { ReferenceBox::MajorCourses }, file);
    const QString name = longMajorName.left(30);
    const QString branch = longBranch.left(20);
    // Without a row in AlternativeCourses1 the last column falls back to the course's own code, as
    // with 300 and 5408. Courses 5406 and 5407 are the exception: they are expected as 5413 and
    // 5414, 7 higher.
    const QString expected = QStringList {
        QStringLiteral("100|%1|%2|0|غيرنهايي|1|200").arg(name, branch),
        QStringLiteral("100|%1|%2|0|غيرنهايي|2|201").arg(name, branch),
        QStringLiteral("300|-|-|0|غيرنهايي|-|300"),
        QStringLiteral("5406|%1|%2|1|نهايي|-|5413").arg(name, branch),
        QStringLiteral("5407|%1|%2|0|غيرنهايي|-|5414").arg(name, branch),
        QStringLiteral("5408|%1|%2|0|غيرنهايي|-|5408").arg(name, branch),
    }.join(QLatin1Char(';'));
    QCOMPARE(file.rows(QStringLiteral("SELECT coursecode, MajorName, Branch, codenoedars, noedars, Priority,"
                                      " AlternativeCourseCode FROM MajorCoursesNir"
                                      " ORDER BY coursecode, AlternativeCourseCode")),
        expected);
    // The five rows of major 10 must collapse into one. mEndDate is 1399 from Majors, while the
    // EndDate of each MajorCourses row is 0, so a mix-up of the two pairs of dates would show.
    QCOMPARE(file.rows(QStringLiteral("SELECT DISTINCT mStartDate, mEndDate, CodeKar, GradeID FROM MajorCoursesNir"
                                      " WHERE MajorCode = 10")),
        QStringLiteral("1380|1399|K-10|1"));
}

void ReferenceCopyTest::niroCoursesOneRowPerPreviousCourse()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    SchoolConnection &c = school.connection();
    const QString course = QStringLiteral(
        "INSERT INTO dbo.Courses (CourseCode, Name, TheoryWeekTime, PracticalWeekTime, SumWeekTime, Units, MinScore,"
        " StartValidate, EndValidate, CourseFlag, ScoreType) VALUES (?, ?, 2, 1, 3, 3, 10.5, 1380, 0, 0, 1)");
    // Course 100 gets a CourseInfo row and two previous courses, course 101 gets neither. The
    // result is three rows: 100 twice, alike but for the previous course, and 101 once with nulls
    // in the joined columns.
    insert(c, course, { 100, courseName });
    insert(c, course, { 101, QStringLiteral("ریاضی") });
    insert(c, QStringLiteral("INSERT INTO dbo.CourseInfo (CourseCode, GroupOne, MajorOfTeaching) VALUES (100, 7, ?)"),
        { QStringLiteral("دبیر ریاضی") });
    insert(c, QStringLiteral("INSERT INTO dbo.PreviousCourses (CourseCode, PreviousCourseCode) VALUES (100, ?)"), { 90 });
    insert(c, QStringLiteral("INSERT INTO dbo.PreviousCourses (CourseCode, PreviousCourseCode) VALUES (100, ?)"), { 91 });

    LocalFile file;
    copy(c, 1, { ReferenceBox::Courses }, file);
    // MinScore has to come through as 10.5, so the local column must not round it to a whole
    // number.
    QCOMPARE(file.rows(QStringLiteral("SELECT CourseCode, CourseName, MinScore, GroupOne, MajorOfTeaching,"
                                      " PreviousCourseCode FROM CoursesNir ORDER BY CourseCode, PreviousCourseCode")),
        QStringLiteral("100|%1|10.5|7|دبیر ریاضی|90;100|%1|10.5|7|دبیر ریاضی|91;101|ریاضی|10.5|-|-|-").arg(courseName));
}

void ReferenceCopyTest::tosifiGradeTranslated()
{
    QFETCH(QString, provider);
    SchoolFixture school(5, provider);
    SchoolConnection &c = school.connection();
    const QString majorName = QStringLiteral("ابتدایی");
    insert(c, QStringLiteral("INSERT INTO dbo.Majors (MajorCode, MajorName) VALUES (1, ?)"), { majorName });
    const QString course = QStringLiteral(
        "INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, EndDate) VALUES (?, ?, ?, 1380, 0)");
    // Each grade is stored as a single bit and copied as its position: 1, 2, 4, 8, 16, 32 become 1
    // to 6. The last value, 3, has two bits set and matches no grade, so course 7 gets a null.
    const QList<int> grades = { 1, 2, 4, 8, 16, 32, 3 };
    // Course codes are the index plus 1, so grade 8 at index 3 belongs to course 4 and is expected
    // as "4|4".
    for (int i = 0; i < grades.size(); ++i)
        insert(c, course, { 1, i + 1, grades[i] });
    insert(c, course, { 2, 50, 1 }); // a major without its row is left out

    LocalFile file;
    copy(c, 5, { ReferenceBox::MajorCourses }, file);
    QCOMPARE(file.rows(QStringLiteral("SELECT CourseCode, Gradeid FROM MajorCoursesEbt ORDER BY CourseCode")),
        QStringLiteral("1|1;2|2;3|3;4|4;5|5;6|6;7|-"));
    // A single name also shows that no row of major 2 slipped in with a null.
    QCOMPARE(file.rows(QStringLiteral("SELECT DISTINCT MajorName FROM MajorCoursesEbt")), majorName);
}

void ReferenceCopyTest::rahnamaeeMajorNames()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    SchoolConnection &c = school.connection();
    const QString course = QStringLiteral(
        "INSERT INTO dbo.MajorCourses (MajorCode, CourseCode, Grade, StartDate, EndDate) VALUES (?, ?, ?, 1380, 0)");
    // No Majors row is inserted, yet both names are expected: for kind 3 the name follows from the
    // major code alone, 3 or 4.
    insert(c, course, { 3, 10, 1 });
    insert(c, course, { 4, 11, 2 });
    LocalFile file;
    copy(c, 3, { ReferenceBox::MajorCourses }, file);
    QCOMPARE(file.rows(QStringLiteral("SELECT MajorCode, MajorName, GradeId FROM MajorCoursesRah ORDER BY MajorCode")),
        QStringLiteral("3|راهنمايي|1;4|متوسطه اول|2"));
}

void ReferenceCopyTest::nationalCodesFromCompanionOnly()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    LocalFile file;
    // The box is passed over without an error and without a table. The command line differs: there
    // the same request for a school database ends with status 1.
    const CopyResult none = copy(school.connection(), 1, { ReferenceBox::Meli }, file);
    QVERIFY(none.tables.empty());
    // "-" is how an empty file reads: group_concat over no tables gives one row holding a null.
    QCOMPARE(file.tables(), QStringLiteral("-"));

    CompanionFixture companion(provider);
    const QString city = QStringLiteral("شهرکرد");
    // The leading zeros of '001' must survive, so the code has to stay text all the way into the
    // local file.
    insert(companion.connection(), QStringLiteral("INSERT INTO codemeli (Cod, Shahr, Ostan) VALUES ('001', ?, ?)"),
        { city, QStringLiteral("تهران") });
    // Writes into the same file that the school copy left empty.
    copy(companion.connection(), 1, { ReferenceBox::Meli }, file);
    QCOMPARE(file.rows(QStringLiteral("SELECT Cod, Shahr, Ostan FROM meli")),
        QStringLiteral("001|%1|تهران").arg(city));
}

void ReferenceCopyTest::noBoxTickedOnlyMakesTheFile()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    LocalFile file;
    const CopyResult result = copy(school.connection(), 1, {}, file);
    QVERIFY(result.tables.empty());
    // Checked before file.tables(), which opens the file itself and would blur who created it.
    QVERIFY(QFileInfo(file.path()).isFile());
    QCOMPARE(file.tables(), QStringLiteral("-"));
}

void ReferenceCopyTest::copyingAgainReplaces()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (1, 'a', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (2, 'b', 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, 'o')"));
    LocalFile file;
    copy(school.connection(), 1, { ReferenceBox::Regions, ReferenceBox::Ostans }, file);
    // Changes the source between the two copies, so a second copy that merely added rows would
    // still show region 1.
    school.exec(QStringLiteral("DELETE FROM dbo.Regions WHERE RegionCode = 1"));
    const CopyResult again = copy(school.connection(), 1, { ReferenceBox::Regions }, file);
    QCOMPARE(again.tables.size(), size_t(1));
    QCOMPARE(again.tables[0].rows, std::int64_t(1));
    // Only region 2 is left: the second copy replaced the table, it did not merge into it.
    QCOMPARE(file.rows(QStringLiteral("SELECT RegionCode, regionname FROM Regions")), QStringLiteral("2|b"));
    // The table whose box was not ticked keeps what the first copy wrote.
    QCOMPARE(file.rows(QStringLiteral("SELECT OstanCode, ostanname FROM Ostans")), QStringLiteral("1|o"));
}

void ReferenceCopyTest::failingStatementStopsTheRun()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(QStringLiteral("INSERT INTO dbo.times (timeyear, timedore) VALUES (95, 1)"));
    // The MajorCourses statement reads this table, so dropping it makes the second of the three
    // boxes fail, with Times already done and Courses still to come.
    school.exec(QStringLiteral("DROP TABLE dbo.AlternativeCourses1"));
    LocalFile file;
    try {
        copy(school.connection(), 1, { ReferenceBox::Times, ReferenceBox::MajorCourses, ReferenceBox::Courses }, file);
        QFAIL("the copy went on without AlternativeCourses1");
    } catch (const Error &error) {
        // Letter case is ignored because each provider words the error, and spells the table name,
        // in its own way.
        QVERIFY2(error.message().contains(QStringLiteral("AlternativeCourses1"), Qt::CaseInsensitive),
            qPrintable(error.message()));
    }
    // The run is not undone as a whole: times stays with its row, no MajorCoursesNir is left
    // behind, and CoursesNir was not begun.
    QCOMPARE(file.tables(), QStringLiteral("times"));
    QCOMPARE(file.rows(QStringLiteral("SELECT timeyear, timedore FROM times")), QStringLiteral("95|1"));
}

void ReferenceCopyTest::stopHalfWayKeepsTheTable()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    // This single row is what the local table holds before the stopped copy, so it can be told
    // from the rows added later.
    school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (0, 'first', 1)"));
    LocalFile file;
    copy(school.connection(), 1, { ReferenceBox::Regions }, file);
    {
        // One transaction spares a commit for each of the many inserts. It must be committed
        // before the copy below, which has to find the rows.
        db::Transaction transaction(school.connection().db());
        auto q = school.connection().prepare(
            QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (?, 'r', 1)"));
        // With row 0 the table now holds referenceBatchRows + 51 rows, more than one batch, so the
        // copy still has rows to go when the progress callback stops it.
        for (int code = 1; code <= referenceBatchRows + 50; ++code) {
            q->reset();
            q->bindAll(code);
            q->exec();
        }
        transaction.commit();
    }
    // Returning true lets the copy go on. The answer turns false as soon as the reported count
    // reaches referenceBatchRows.
    const CopyResult stopped = copy(school.connection(), 1, { ReferenceBox::Regions }, file,
        [](const QString &, std::int64_t rows) { return rows < referenceBatchRows; });
    QVERIFY(stopped.stopped);
    // A table that was cut short is not reported as copied.
    QVERIFY(stopped.tables.empty());
    // The rows already copied in the stopped run are gone again, and the table from the first copy
    // is back as it was.
    QCOMPARE(file.rows(QStringLiteral("SELECT RegionCode, regionname FROM Regions")), QStringLiteral("0|first"));
}

SABT_TEST(ReferenceCopyTest)
#include "tst_referencecopy.moc"
