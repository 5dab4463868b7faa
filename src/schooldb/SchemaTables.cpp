#include "SchemaTables.h"

namespace sabt::schema {

namespace {

Column integer(const char *name)
{
    return { QString::fromLatin1(name), ColumnType::Int };
}

Column bigint(const char *name)
{
    return { QString::fromLatin1(name), ColumnType::BigInt };
}

Column real(const char *name)
{
    return { QString::fromLatin1(name), ColumnType::Real };
}

Column text(const char *name, int length)
{
    return { QString::fromLatin1(name), ColumnType::Text, length };
}

Column bytes(const char *name)
{
    return { QString::fromLatin1(name), ColumnType::Bytes };
}

QStringList key(std::initializer_list<const char *> names)
{
    QStringList result;
    for (const char *name : names)
        result.append(QString::fromLatin1(name));
    return result;
}

Table table(const char *name, QList<Column> columns, QStringList primaryKey)
{
    return { QString::fromLatin1(name), std::move(columns), std::move(primaryKey) };
}

bool isNiro(Family family)
{
    return family == Family::Niro || family == Family::Companion;
}

// Students and enrolments.

Table students(Family family)
{
    QList<Column> columns {
        bigint("StudentCode"),
        text("FirstName", 100),
        text("LastName", 100),
        text("FatherName", 100),
        text("NationalCode", 11),
        text("IDno", 20),
        text("IssuePlace", 100),
        text("BirthPlace", 100),
        integer("BirthDate"),
        integer("Nationality"),
        integer("Religion"),
        integer("Sex"),
        integer("StudentType"),
        integer("StudentState"),
        integer("SchoolCode"),
        integer("FamilyState"),
        integer("EntranceTimeYear"),
        integer("HashCode"),
    };
    if (isNiro(family)) {
        columns += { text("Address", 300), text("Telephone", 20), integer("SeriID"), text("RadifID", 2),
            text("SerialID", 6), bigint("NiroStudentCode"), integer("IsTransfered"), integer("EditDate"),
            integer("GraduateConfirmed"), integer("JaheshiRahnamaee"), text("PostCode", 10) };
    } else {
        columns += { integer("SabtPlaceCode"), integer("LastGrade"), integer("LastClassRoomCode"),
            integer("LastTimeDore"), integer("LastTimeYear") };
        if (family == Family::Rahnamaee)
            columns += integer("LastMajorCode");
    }
    return table("Students", columns, key({ "StudentCode" }));
}

Table studentInfos()
{
    return table("StudentInfos",
        { bigint("StudentCode"), text("Address", 300), text("HomeTelephone", 20), integer("SeriID"),
            text("RadifID", 2), text("SerialID", 6), bytes("StudentPhoto") },
        key({ "StudentCode" }));
}

Table studentPhotos()
{
    return table("StudentPhotos", { bigint("StudentCode"), bytes("StudentPhoto") }, key({ "StudentCode" }));
}

Table studentInfo()
{
    return table("StudentInfo",
        { bigint("StudentCode"), text("MotherName", 100), text("FatherJob", 50), text("Mobile", 20) },
        key({ "StudentCode" }));
}

Table histories()
{
    return table("Histories",
        { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), integer("MajorCode"),
            integer("Grade"), integer("StudentState"), integer("StudentType"), integer("SchoolCode"),
            integer("PeriodEndState"), integer("Type") },
        key({ "StudentCode", "Timeyear", "TimeDore" }));
}

// Rows per student and period, or per student and course (upper secondary).

QList<Table> periodRecords()
{
    const QStringList period = key({ "StudentCode", "Timeyear", "TimeDore" });
    const QStringList periodCourse = key({ "StudentCode", "Timeyear", "TimeDore", "CourseCode" });
    return {
        table("CourseScores",
            { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), integer("CourseCode"),
                real("Score"), integer("ScoreState") },
            periodCourse),
        table("Scores",
            { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), integer("CourseCode"),
                real("Score"), integer("ScoreType") },
            periodCourse),
        table("FinalKarnameh",
            { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), real("Average"),
                integer("Units"), integer("Result") },
            period),
        table("StudentGuid",
            { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), text("Guid", 36) }, period),
        table("GraduateStudents",
            { bigint("StudentCode"), integer("Timeyear"), integer("TimeDore"), integer("MajorCode"),
                integer("GraduateDate"), real("Average") },
            period),
        table("TatbighCourse",
            { bigint("StudentCode"), integer("CourseCode"), real("Score"), integer("SchoolCode") },
            key({ "StudentCode", "CourseCode" })),
        table("ExemptCourse", { bigint("StudentCode"), integer("CourseCode"), integer("ExemptType") },
            key({ "StudentCode", "CourseCode" })),
    };
}

Table courseGroups()
{
    return table("CourseGroups",
        { integer("SchoolCode"), integer("TimeYear"), integer("TimeDore"), integer("CourseCode"),
            integer("GroupCode"), text("TeacherName", 100), integer("Capacity"), integer("MajorCode") },
        key({ "SchoolCode", "TimeYear", "TimeDore", "CourseCode", "GroupCode" }));
}

// Reference tables.

Table schools(Family family)
{
    QList<Column> columns { integer("SchoolCode") };
    columns += isNiro(family) ? text("Name", 100) : text("SchoolName", 100);
    columns += isNiro(family) ? integer("Expired") : integer("ExpireYear");
    columns += { integer("StageType"), integer("SchoolType"), integer("PlaceType"), integer("Shift"),
        integer("SchoolModel") };
    if (isNiro(family))
        columns += integer("Sex");
    else if (family == Family::Rahnamaee)
        columns += integer("SchoolSex");
    else
        columns += integer("SchoolGender");
    columns += integer("RegionCode");
    return table("schools", columns, key({ "SchoolCode" }));
}

Table times()
{
    return table("times",
        { integer("timeyear"), integer("timedore"), integer("StartDate"), integer("EndDate"),
            text("Title", 50) },
        key({ "timeyear", "timedore" }));
}

Table status(Family family)
{
    if (family == Family::Rahnamaee)
        return table("Statuse", { integer("timeyear"), integer("timedore"), integer("State") },
            key({ "timeyear", "timedore" }));
    return table("Status", { integer("timeyear"), integer("timedore"), integer("StartYear") },
        key({ "timeyear", "timedore" }));
}

Table regions()
{
    return table(
        "Regions", { integer("RegionCode"), text("Name", 30), integer("OstanCode") }, key({ "RegionCode" }));
}

Table ostans()
{
    return table("Ostans", { integer("OstanCode"), text("Name", 30) }, key({ "OstanCode" }));
}

Table majors(Family family)
{
    if (family != Family::Niro)
        return table("Majors", { integer("MajorCode"), text("MajorName", 30) }, key({ "MajorCode" }));
    return table("Majors",
        { integer("MajorCode"), text("Name", 100), integer("Branch"), integer("SubBranch"),
            integer("StartDate"), integer("EndDate"), integer("Field"), text("CodeKar", 30),
            integer("OptionalUnits"), integer("PublicUnits"), integer("GraduateUnits"),
            integer("FirstYearMajorCode") },
        key({ "MajorCode" }));
}

Table majorCourses(Family family)
{
    QList<Column> columns { integer("MajorCode"), integer("CourseCode"), integer("Grade"),
        integer("StartDate"), integer("EndDate") };
    if (family == Family::Niro)
        columns += { real("MinFinal"), integer("CourseType"), integer("StartDateFinal"),
            integer("EndDateFinal") };
    return table("MajorCourses", columns, key({ "MajorCode", "CourseCode" }));
}

Table courses(Family family)
{
    QList<Column> columns { integer("CourseCode") };
    columns += family == Family::Niro ? text("Name", 50) : text("CourseName", 50);
    columns += { integer("TheoryWeekTime"), integer("PracticalWeekTime"), integer("SumWeekTime") };
    if (family == Family::Niro)
        columns += { integer("Units"), real("MinScore"), integer("StartValidate"), integer("EndValidate"),
            integer("CourseFlag"), integer("ScoreType") };
    return table("Courses", columns, key({ "CourseCode" }));
}

QList<Column> courseInfoColumns()
{
    return { integer("GroupOne"), integer("GroupTwo"), integer("TermA"), integer("TermB"),
        integer("HardDegree"), text("EstandardCode", 20), integer("Degree"), integer("Motavalli"),
        integer("NumberOfKardaneshTerm"), integer("TeoricTermHoure"), integer("PracticalTermHoure"),
        integer("SumTermHoure"), text("MajorOfTeaching", 50) };
}

QList<Table> courseDetails()
{
    return {
        table("CourseInfo", QList<Column> { integer("CourseCode") } + courseInfoColumns(),
            key({ "CourseCode" })),
        table("PreviousCourses", { integer("CourseCode"), integer("PreviousCourseCode") },
            key({ "CourseCode", "PreviousCourseCode" })),
        table("AlternativeCourses1",
            { integer("CourseCode"), integer("MajorCode"), integer("Priority"), integer("Equivalent"),
                integer("AlternativeCourseCode") },
            key({ "CourseCode", "MajorCode", "AlternativeCourseCode" })),
        table("EnumBranchTypes", { integer("Code"), text("Description", 50) }, key({ "Code" })),
    };
}

// The companion databases keep majors and courses already flattened, one row
// per joined row, so they carry no key.

Table flatMajorCourses()
{
    return table("MajorCourses",
        { integer("MajorCode"), text("MajorName", 30), real("MinFinal"), integer("CourseType"),
            integer("StartDate"), integer("EndDate"), integer("GradeID"), integer("StartDateFinal"),
            integer("EndDateFinal"), integer("Branchcode"), text("Branch", 20), integer("mStartDate"),
            integer("mEndDate"), integer("Field"), text("CodeKar", 30), integer("OptionalUnits"),
            integer("PublicUnits"), integer("GraduateUnits"), integer("FirstYearMajorCode"),
            integer("CourseCode"), integer("codenoedars"), text("noedars", 10), integer("Priority"),
            integer("Equivalent"), integer("AlternativeCourseCode") },
        {});
}

Table flatCourses()
{
    QList<Column> columns { integer("CourseCode"), integer("TheoryWeekTime"), integer("PracticalWeekTime"),
        integer("SumWeekTime"), text("CourseName", 50), integer("Units"), real("MinScore"),
        integer("StartValidate"), integer("EndValidate"), integer("CourseFlag"), integer("ScoreType") };
    columns += courseInfoColumns();
    columns += integer("PreviousCourseCode");
    return table("Courses", columns, {});
}

Table codemeli()
{
    return table("codemeli", { text("Cod", 10), text("Shahr", 50), text("Ostan", 30) }, key({ "Cod" }));
}

QList<Table> referenceTables(Family family)
{
    return { schools(family), times(), status(family), regions(), ostans(), majors(family),
        majorCourses(family), courses(family) };
}

QList<Table> build(Family family)
{
    switch (family) {
    case Family::Niro:
        return QList<Table> { students(family), studentPhotos(), studentInfo(), histories() }
        + periodRecords() + QList<Table> { courseGroups() } + referenceTables(family) + courseDetails();
    case Family::Rahnamaee:
    case Family::Tosifi:
        return QList<Table> { students(family), studentInfos(), histories() } + referenceTables(family);
    case Family::Companion:
        return { schools(family), times(), regions(), ostans(), flatMajorCourses(), flatCourses(),
            codemeli() };
    }
    return {};
}

} // namespace

const QList<Table> &tables(Family family)
{
    static const QList<Table> niro = build(Family::Niro);
    static const QList<Table> rahnamaee = build(Family::Rahnamaee);
    static const QList<Table> tosifi = build(Family::Tosifi);
    static const QList<Table> companion = build(Family::Companion);
    switch (family) {
    case Family::Niro:
        return niro;
    case Family::Rahnamaee:
        return rahnamaee;
    case Family::Tosifi:
        return tosifi;
    case Family::Companion:
        break;
    }
    return companion;
}

const Table *findTable(Family family, const QString &name)
{
    for (const Table &t : tables(family)) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

} // namespace sabt::schema
