#include "support/TestRegistry.h"

#include "db/Error.h"
#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"

#include <QTest>
#include <map>
#include <memory>

using namespace sabt;

Q_DECLARE_METATYPE(sabt::Family)

namespace {

const Dialect sqlite(Dialect::Kind::Sqlite);
const Dialect sqlServer(Dialect::Kind::SqlServer);

struct FamilyName {
    Family family;
    const char *name;
};
const FamilyName families[] = {
    { Family::Niro, "niro" },
    { Family::Rahnamaee, "rahnamaee" },
    { Family::Tosifi, "tosifi" },
    { Family::Companion, "companion" },
};

// The tables and columns the program's statements read and write, per family.
struct Expected {
    Family family;
    const char *table;
    const char *columns;
};

const char *const studentsCommon = "StudentCode FirstName LastName FatherName NationalCode IDno IssuePlace "
                                   "BirthPlace BirthDate Nationality Religion Sex StudentType StudentState "
                                   "SchoolCode FamilyState EntranceTimeYear HashCode";
const char *const histories
    = "StudentCode Timeyear TimeDore MajorCode Grade StudentState StudentType SchoolCode "
      "PeriodEndState Type";
const char *const studentInfos = "StudentCode Address HomeTelephone SeriID RadifID SerialID StudentPhoto";
const char *const lowerCourses = "CourseCode TheoryWeekTime PracticalWeekTime SumWeekTime CourseName";
const char *const lowerMajorCourses = "MajorCode Grade CourseCode StartDate EndDate";
const char *const niroSchools
    = "SchoolCode Name Expired StageType SchoolType PlaceType Shift SchoolModel Sex "
      "RegionCode";

const Expected expected[] = {
    { Family::Niro, "Students",
        "Address Telephone SeriID RadifID SerialID NiroStudentCode IsTransfered EditDate GraduateConfirmed "
        "JaheshiRahnamaee PostCode" },
    { Family::Niro, "StudentPhotos", "StudentCode StudentPhoto" },
    { Family::Niro, "StudentInfo", "StudentCode" },
    { Family::Niro, "Histories", histories },
    { Family::Niro, "CourseScores", "StudentCode Timeyear TimeDore" },
    { Family::Niro, "Scores", "StudentCode Timeyear TimeDore" },
    { Family::Niro, "FinalKarnameh", "StudentCode Timeyear TimeDore" },
    { Family::Niro, "StudentGuid", "StudentCode Timeyear TimeDore" },
    { Family::Niro, "GraduateStudents", "StudentCode Timeyear TimeDore" },
    { Family::Niro, "TatbighCourse", "StudentCode CourseCode" },
    { Family::Niro, "ExemptCourse", "StudentCode CourseCode" },
    { Family::Niro, "CourseGroups", "SchoolCode TimeYear TimeDore CourseCode GroupCode" },
    { Family::Niro, "schools", niroSchools },
    { Family::Niro, "times", "timeyear timedore" },
    { Family::Niro, "Status", "timeyear timedore StartYear" },
    { Family::Niro, "Regions", "RegionCode Name OstanCode" },
    { Family::Niro, "Ostans", "OstanCode Name" },
    { Family::Niro, "Majors",
        "MajorCode Name Branch SubBranch StartDate EndDate Field CodeKar OptionalUnits PublicUnits "
        "GraduateUnits "
        "FirstYearMajorCode" },
    { Family::Niro, "MajorCourses",
        "MajorCode CourseCode Grade StartDate EndDate MinFinal CourseType StartDateFinal EndDateFinal" },
    { Family::Niro, "Courses",
        "CourseCode Name TheoryWeekTime PracticalWeekTime SumWeekTime Units MinScore StartValidate "
        "EndValidate "
        "CourseFlag ScoreType" },
    { Family::Niro, "CourseInfo",
        "CourseCode GroupOne GroupTwo TermA TermB HardDegree EstandardCode Degree Motavalli "
        "NumberOfKardaneshTerm "
        "TeoricTermHoure PracticalTermHoure SumTermHoure MajorOfTeaching" },
    { Family::Niro, "PreviousCourses", "CourseCode PreviousCourseCode" },
    { Family::Niro, "AlternativeCourses1", "CourseCode MajorCode Priority Equivalent AlternativeCourseCode" },
    { Family::Niro, "EnumBranchTypes", "Code Description" },

    { Family::Rahnamaee, "Students",
        "SabtPlaceCode LastGrade LastClassRoomCode LastTimeDore LastTimeYear LastMajorCode" },
    { Family::Rahnamaee, "StudentInfos", studentInfos },
    { Family::Rahnamaee, "Histories", histories },
    { Family::Rahnamaee, "schools",
        "SchoolCode SchoolName ExpireYear StageType SchoolType PlaceType Shift SchoolModel SchoolSex "
        "RegionCode" },
    { Family::Rahnamaee, "times", "timeyear timedore" },
    { Family::Rahnamaee, "Statuse", "timeyear timedore State" },
    { Family::Rahnamaee, "Regions", "RegionCode Name OstanCode" },
    { Family::Rahnamaee, "Ostans", "OstanCode Name" },
    { Family::Rahnamaee, "MajorCourses", lowerMajorCourses },
    { Family::Rahnamaee, "Courses", lowerCourses },

    { Family::Tosifi, "Students", "SabtPlaceCode LastGrade LastClassRoomCode LastTimeDore LastTimeYear" },
    { Family::Tosifi, "StudentInfos", studentInfos },
    { Family::Tosifi, "Histories", histories },
    { Family::Tosifi, "schools",
        "SchoolCode SchoolName ExpireYear StageType SchoolType PlaceType Shift SchoolModel SchoolGender "
        "RegionCode" },
    { Family::Tosifi, "times", "timeyear timedore" },
    { Family::Tosifi, "Status", "timeyear timedore StartYear" },
    { Family::Tosifi, "Regions", "RegionCode Name OstanCode" },
    { Family::Tosifi, "Ostans", "OstanCode Name" },
    { Family::Tosifi, "Majors", "MajorCode MajorName" },
    { Family::Tosifi, "MajorCourses", lowerMajorCourses },
    { Family::Tosifi, "Courses", lowerCourses },

    { Family::Companion, "schools", niroSchools },
    { Family::Companion, "times", "timeyear timedore" },
    { Family::Companion, "Regions", "RegionCode Name OstanCode" },
    { Family::Companion, "Ostans", "OstanCode Name" },
    { Family::Companion, "MajorCourses",
        "MajorCode MajorName MinFinal CourseType StartDate EndDate GradeID StartDateFinal EndDateFinal "
        "Branchcode "
        "Branch mStartDate mEndDate Field CodeKar OptionalUnits PublicUnits GraduateUnits FirstYearMajorCode "
        "CourseCode codenoedars noedars Priority Equivalent AlternativeCourseCode" },
    { Family::Companion, "Courses",
        "CourseCode TheoryWeekTime PracticalWeekTime SumWeekTime CourseName Units MinScore StartValidate "
        "EndValidate CourseFlag ScoreType GroupOne GroupTwo TermA TermB HardDegree EstandardCode Degree "
        "Motavalli "
        "NumberOfKardaneshTerm TeoricTermHoure PracticalTermHoure SumTermHoure MajorOfTeaching "
        "PreviousCourseCode" },
    { Family::Companion, "codemeli", "Cod Shahr Ostan" },
};

QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const char *nameOf(Family family)
{
    for (const auto &f : families) {
        if (f.family == family)
            return f.name;
    }
    return "";
}

// An in-memory school database laid out as the program opens one: an empty
// main database with the school's file attached as "dbo".
std::unique_ptr<db::SqliteConnection> attachedDatabase()
{
    auto connection = std::make_unique<db::SqliteConnection>(QStringLiteral(":memory:"));
    connection->execute(QStringLiteral("ATTACH DATABASE ':memory:' AS dbo"));
    return connection;
}

QStringList columnsOf(db::Connection &connection, const QString &schema, const QString &table)
{
    auto s = connection.prepare(QStringLiteral("select name from pragma_table_info(?, ?) order by cid"));
    s->bindAll(table, schema);
    QStringList result;
    while (s->next())
        result.append(s->text(0));
    return result;
}

QStringList primaryKeyOf(db::Connection &connection, const QString &table)
{
    auto s = connection.prepare(
        QStringLiteral("select name from pragma_table_info(?, 'dbo') where pk > 0 order by pk"));
    s->bindAll(table);
    QStringList result;
    while (s->next())
        result.append(s->text(0));
    return result;
}

QStringList tablesOf(db::Connection &connection, const QString &schema)
{
    auto s = connection.prepare(
        QStringLiteral("select name from pragma_table_list where schema = ? and type = 'table' "
                       "and name not like 'sqlite%' order by name"));
    s->bindAll(schema);
    QStringList result;
    while (s->next())
        result.append(s->text(0));
    return result;
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyColumnTheProgramUses_data();
    void everyColumnTheProgramUses();
    void familyDifferences_data();
    void familyDifferences();
    void primaryKeys_data();
    void primaryKeys();
    void bareStudentRowIsAccepted_data();
    void bareStudentRowIsAccepted();
    void birthDateReadsAsSixDigits();
    void tablesGoIntoMainWithoutDbo();
    void sqliteScriptMatchesCreatedSchema_data();
    void sqliteScriptMatchesCreatedSchema();
    void sqlServerScript_data();
    void sqlServerScript();
    void familyFromName_data();
    void familyFromName();

private:
    std::map<Family, std::unique_ptr<db::SqliteConnection>> m_databases;
};

void SchemaTest::initTestCase()
{
    for (const auto &f : families) {
        auto connection = attachedDatabase();
        createSchema(*connection, f.family, sqlite);
        m_databases[f.family] = std::move(connection);
    }
}

void SchemaTest::everyColumnTheProgramUses_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    for (const Expected &e : expected) {
        QStringList columns = words(e.columns);
        if (QLatin1String(e.table) == QLatin1String("Students"))
            columns = words(studentsCommon) + columns;
        for (const QString &column : columns) {
            QTest::addRow("%s %s.%s", nameOf(e.family), e.table, qPrintable(column))
                << e.family << QString::fromLatin1(e.table) << column;
        }
    }
}

void SchemaTest::everyColumnTheProgramUses()
{
    QFETCH(Family, family);
    QFETCH(QString, table);
    QFETCH(QString, column);
    // Names compare without regard to case, as the school databases do.
    const QStringList columns = columnsOf(*m_databases[family], QStringLiteral("dbo"), table);
    QVERIFY2(!columns.isEmpty(), "table missing");
    QVERIFY2(columns.contains(column, Qt::CaseInsensitive), qPrintable(columns.join(QLatin1Char(' '))));
}

void SchemaTest::familyDifferences_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // empty: the table itself is absent

    QTest::newRow("niro keeps no LastTimeYear") << Family::Niro << "Students"
                                                << "LastTimeYear";
    QTest::newRow("niro has no StudentInfos") << Family::Niro << "StudentInfos"
                                              << "";
    QTest::newRow("niro has no Statuse") << Family::Niro << "Statuse"
                                         << "";
    QTest::newRow("niro schools have no SchoolName") << Family::Niro << "schools"
                                                     << "SchoolName";
    QTest::newRow("rahnamaee keeps the address elsewhere") << Family::Rahnamaee << "Students"
                                                           << "Address";
    QTest::newRow("rahnamaee keeps the telephone elsewhere") << Family::Rahnamaee << "Students"
                                                             << "Telephone";
    QTest::newRow("rahnamaee keeps the series elsewhere") << Family::Rahnamaee << "Students"
                                                          << "SeriID";
    QTest::newRow("rahnamaee has no NiroStudentCode") << Family::Rahnamaee << "Students"
                                                      << "NiroStudentCode";
    QTest::newRow("rahnamaee has no Status") << Family::Rahnamaee << "Status"
                                             << "";
    QTest::newRow("rahnamaee has no StudentPhotos") << Family::Rahnamaee << "StudentPhotos"
                                                    << "";
    QTest::newRow("rahnamaee schools have no Name") << Family::Rahnamaee << "schools"
                                                    << "Name";
    QTest::newRow("tosifi has no LastMajorCode") << Family::Tosifi << "Students"
                                                 << "LastMajorCode";
    QTest::newRow("tosifi has no Statuse") << Family::Tosifi << "Statuse"
                                           << "";
    QTest::newRow("tosifi schools have no SchoolSex") << Family::Tosifi << "schools"
                                                      << "SchoolSex";
    QTest::newRow("tosifi courses have no Name") << Family::Tosifi << "Courses"
                                                 << "Name";
    QTest::newRow("companion has no Students") << Family::Companion << "Students"
                                               << "";
    QTest::newRow("companion courses are flat") << Family::Companion << "Courses"
                                                << "Name";
}

void SchemaTest::familyDifferences()
{
    QFETCH(Family, family);
    QFETCH(QString, table);
    QFETCH(QString, column);
    const QStringList columns = columnsOf(*m_databases[family], QStringLiteral("dbo"), table);
    if (column.isEmpty())
        QVERIFY(columns.isEmpty());
    else
        QVERIFY(!columns.isEmpty() && !columns.contains(column, Qt::CaseInsensitive));
}

void SchemaTest::primaryKeys_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");

    const char *const code = "StudentCode";
    const char *const period = "StudentCode Timeyear TimeDore";
    const char *const periodCourse = "StudentCode Timeyear TimeDore CourseCode";
    QTest::newRow("niro Students") << Family::Niro << "Students" << code;
    QTest::newRow("niro StudentPhotos") << Family::Niro << "StudentPhotos" << code;
    QTest::newRow("niro StudentInfo") << Family::Niro << "StudentInfo" << code;
    QTest::newRow("niro Histories") << Family::Niro << "Histories" << period;
    QTest::newRow("niro FinalKarnameh") << Family::Niro << "FinalKarnameh" << period;
    QTest::newRow("niro StudentGuid") << Family::Niro << "StudentGuid" << period;
    QTest::newRow("niro GraduateStudents") << Family::Niro << "GraduateStudents" << period;
    QTest::newRow("niro CourseScores") << Family::Niro << "CourseScores" << periodCourse;
    QTest::newRow("niro Scores") << Family::Niro << "Scores" << periodCourse;
    QTest::newRow("niro TatbighCourse") << Family::Niro << "TatbighCourse"
                                        << "StudentCode CourseCode";
    QTest::newRow("niro ExemptCourse") << Family::Niro << "ExemptCourse"
                                       << "StudentCode CourseCode";
    QTest::newRow("niro CourseGroups") << Family::Niro << "CourseGroups"
                                       << "SchoolCode TimeYear TimeDore CourseCode GroupCode";
    QTest::newRow("niro schools") << Family::Niro << "schools"
                                  << "SchoolCode";
    QTest::newRow("niro times") << Family::Niro << "times"
                                << "timeyear timedore";
    QTest::newRow("niro Majors") << Family::Niro << "Majors"
                                 << "MajorCode";
    QTest::newRow("niro Courses") << Family::Niro << "Courses"
                                  << "CourseCode";
    QTest::newRow("niro Regions") << Family::Niro << "Regions"
                                  << "RegionCode";
    QTest::newRow("niro Ostans") << Family::Niro << "Ostans"
                                 << "OstanCode";
    QTest::newRow("rahnamaee Students") << Family::Rahnamaee << "Students" << code;
    QTest::newRow("rahnamaee StudentInfos") << Family::Rahnamaee << "StudentInfos" << code;
    QTest::newRow("rahnamaee Histories") << Family::Rahnamaee << "Histories" << period;
    QTest::newRow("rahnamaee Statuse") << Family::Rahnamaee << "Statuse"
                                       << "timeyear timedore";
    QTest::newRow("tosifi StudentInfos") << Family::Tosifi << "StudentInfos" << code;
    QTest::newRow("tosifi Histories") << Family::Tosifi << "Histories" << period;
    QTest::newRow("tosifi Majors") << Family::Tosifi << "Majors"
                                   << "MajorCode";
    QTest::newRow("companion codemeli") << Family::Companion << "codemeli"
                                        << "Cod";
    QTest::newRow("companion flat courses have none") << Family::Companion << "Courses"
                                                      << "";
}

void SchemaTest::primaryKeys()
{
    QFETCH(Family, family);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QCOMPARE(primaryKeyOf(*m_databases[family], table), key.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

void SchemaTest::bareStudentRowIsAccepted_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("photoTable");
    QTest::newRow("niro") << Family::Niro << "StudentPhotos";
    QTest::newRow("rahnamaee") << Family::Rahnamaee << "StudentInfos";
    QTest::newRow("tosifi") << Family::Tosifi << "StudentInfos";
}

void SchemaTest::bareStudentRowIsAccepted()
{
    // A new student starts as a row that holds only its code, and so does a
    // photo row before its photo is stored.
    QFETCH(Family, family);
    QFETCH(QString, photoTable);
    db::Connection &c = *m_databases[family];
    auto insert = c.prepare(QStringLiteral("insert into Students (StudentCode) values (?)"));
    insert->bindAll(std::int64_t(4311223344));
    QCOMPARE(insert->exec(), 1);
    auto photo = c.prepare(QStringLiteral("insert into dbo.%1 (StudentCode) values (?)").arg(photoTable));
    photo->bindAll(std::int64_t(4311223344));
    QCOMPARE(photo->exec(), 1);
    auto read = c.prepare(QStringLiteral("select StudentCode, FirstName from dbo.Students"));
    QVERIFY(read->next());
    QCOMPARE(read->int64(0), 4311223344);
    QVERIFY(read->isNull(1));
    c.execute(QStringLiteral("delete from dbo.Students; delete from dbo.%1").arg(photoTable));
}

void SchemaTest::birthDateReadsAsSixDigits()
{
    // The birth date is written as the text of year, month and day and read
    // back through text, characters 1-2, 3-4 and 5-6.
    db::Connection &c = *m_databases[Family::Niro];
    auto insert
        = c.prepare(QStringLiteral("insert into dbo.Students (StudentCode, BirthDate) values (?, ?)"));
    insert->bindAll(std::int64_t(7), QStringLiteral("820917"));
    insert->exec();
    auto read = c.prepare(QStringLiteral("select substr(CAST(BirthDate AS TEXT),1,2) as sal, "
                                         "substr(CAST(BirthDate AS TEXT),3,2) as mah, "
                                         "substr(CAST(BirthDate AS TEXT),5,2) as ruz from dbo.Students"));
    QVERIFY(read->next());
    QCOMPARE(read->text(QStringLiteral("sal")), QStringLiteral("82"));
    QCOMPARE(read->text(QStringLiteral("mah")), QStringLiteral("09"));
    QCOMPARE(read->text(QStringLiteral("ruz")), QStringLiteral("17"));
    c.execute(QStringLiteral("delete from dbo.Students"));
}

void SchemaTest::tablesGoIntoMainWithoutDbo()
{
    db::SqliteConnection plain(QStringLiteral(":memory:"));
    createSchema(plain, Family::Tosifi, sqlite);
    QVERIFY(tablesOf(plain, QStringLiteral("main")).contains(QStringLiteral("Students")));

    auto attached = attachedDatabase();
    createSchema(*attached, Family::Tosifi, sqlite);
    QVERIFY(tablesOf(*attached, QStringLiteral("main")).isEmpty());
    QCOMPARE(tablesOf(*attached, QStringLiteral("dbo")), tablesOf(plain, QStringLiteral("main")));
}

void SchemaTest::sqliteScriptMatchesCreatedSchema_data()
{
    QTest::addColumn<Family>("family");
    for (const auto &f : families)
        QTest::newRow(f.name) << f.family;
}

void SchemaTest::sqliteScriptMatchesCreatedSchema()
{
    QFETCH(Family, family);
    db::SqliteConnection fresh(QStringLiteral(":memory:"));
    fresh.execute(schemaScript(family, sqlite));
    db::Connection &created = *m_databases[family];
    const QStringList tables = tablesOf(fresh, QStringLiteral("main"));
    QCOMPARE(tables, tablesOf(created, QStringLiteral("dbo")));
    for (const QString &table : tables)
        QCOMPARE(columnsOf(fresh, QStringLiteral("main"), table),
            columnsOf(created, QStringLiteral("dbo"), table));
}

void SchemaTest::sqlServerScript_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QStringList>("fragments");

    QTest::newRow("niro")
        << Family::Niro
        << QStringList {
               QStringLiteral("IF OBJECT_ID(N'dbo.Students', N'U') IS NULL\nCREATE TABLE dbo.[Students] (\n"
                              "    [StudentCode] bigint NOT NULL,\n"
                              "    [FirstName] nvarchar(100),"),
               QStringLiteral("[Address] nvarchar(300),"),
               QStringLiteral("[BirthDate] int,"),
               QStringLiteral("[StudentPhoto] varbinary(max)"),
               QStringLiteral(
                   "CONSTRAINT [PK_Histories] PRIMARY KEY ([StudentCode], [Timeyear], [TimeDore])"),
               QStringLiteral("CREATE TABLE dbo.[CourseGroups] ("),
               QStringLiteral("[Name] nvarchar(30)"),
           };
    QTest::newRow("rahnamaee") << Family::Rahnamaee
                               << QStringList { QStringLiteral("CREATE TABLE dbo.[Statuse] ("),
                                      QStringLiteral("[HomeTelephone] nvarchar(20),"),
                                      QStringLiteral("[CourseName] nvarchar(50),") };
    QTest::newRow("tosifi") << Family::Tosifi
                            << QStringList { QStringLiteral("[SchoolGender] int,"),
                                   QStringLiteral("CREATE TABLE dbo.[StudentInfos] (") };
    QTest::newRow("companion") << Family::Companion
                               << QStringList { QStringLiteral("IF OBJECT_ID(N'dbo.codemeli', N'U') IS NULL\n"
                                                               "CREATE TABLE dbo.[codemeli] ("),
                                      QStringLiteral("[noedars] nvarchar(10),") };
}

void SchemaTest::sqlServerScript()
{
    QFETCH(Family, family);
    QFETCH(QStringList, fragments);
    const QString script = schemaScript(family, sqlServer);
    const QStringList tables = tablesOf(*m_databases[family], QStringLiteral("dbo"));
    QCOMPARE(script.count(QStringLiteral("CREATE TABLE")), tables.size());
    for (const QString &table : tables) {
        QCOMPARE(script.count(QStringLiteral("CREATE TABLE dbo.[%1] (").arg(table)), 1);
        QCOMPARE(script.count(QStringLiteral("IF OBJECT_ID(N'dbo.%1', N'U') IS NULL").arg(table)), 1);
    }
    for (const QString &fragment : fragments)
        QVERIFY2(script.contains(fragment), qPrintable(fragment));
    QVERIFY(!script.contains(QLatin1Char('"')));
}

void SchemaTest::familyFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<Family>("family");
    QTest::newRow("niro") << "niro" << true << Family::Niro;
    QTest::newRow("rahnamaee") << "rahnamaee" << true << Family::Rahnamaee;
    QTest::newRow("tosifi") << "tosifi" << true << Family::Tosifi;
    QTest::newRow("companion") << "companion" << true << Family::Companion;
    QTest::newRow("capitals") << "Niro" << true << Family::Niro;
    QTest::newRow("empty") << "" << false << Family::Niro;
    QTest::newRow("database name") << "Niro12345" << false << Family::Niro;
    QTest::newRow("prefix of a name") << "rahnama" << false << Family::Niro;
    QTest::newRow("trailing blank") << "tosifi " << false << Family::Niro;
    QTest::newRow("companion prefix") << "kelvaro" << false << Family::Niro;
}

void SchemaTest::familyFromName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QFETCH(Family, family);
    if (valid) {
        QCOMPARE(sabt::familyFromName(name), family);
    } else {
        try {
            sabt::familyFromName(name);
            QFAIL("accepted");
        } catch (const Error &e) {
            QVERIFY(e.message().contains(QLatin1Char('"') + name + QLatin1Char('"')));
        }
    }
}

SABT_TEST(SchemaTest)
#include "tst_schema.moc"
