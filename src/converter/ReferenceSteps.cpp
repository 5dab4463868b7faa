/*
 * Holds, as fixed tables, which reference data is read from a school database, the local table and
 * column names it gets, and where it goes back on a restore. copySteps() filters one ordered list
 * of SQL Server statements by box, school kind and companion database, and rewrites them when the
 * dialect is SQLite. renamedColumns(), gradeAsBit() and restorePairs() describe the way back, so
 * they have to agree with the aliases and CASE expressions of those statements. The lists are
 * function-local statics, built on first use and constant afterwards, and local table names are
 * the keys that tie them together.
 */
#include "ReferenceSteps.h"

#include "schooldb/WorkingContext.h"

#include <QHash>
#include <QRegularExpression>

namespace sabt {

namespace {

// Which school kinds a step runs for.
enum class Kinds { All, Niro, Rahnamaee, Tosifi };

// Which databases a step runs for, and which of its texts it reads there.
enum class Databases { Any, CompanionOnly };

// One step of the copy: its box, kinds and local table, and its statement as
// SQL Server reads it, line by line: in a companion database, and in any
// other (the same lines where the two do not differ).
struct StepText {
    ReferenceBox box;
    Kinds kinds;
    Databases databases;
    // Also the key into localColumns(), which compares letter case: a name spelled differently
    // there finds no column list, and the copy then keeps the column names as the provider reports
    // them.
    const char *localTable;
    // Empty means that a companion database is read with otherLines too, as copySteps() falls back
    // to them.
    QStringList companionLines;
    // Empty only in the meli step, whose CompanionOnly mark keeps copySteps() from ever handing
    // out an empty statement.
    QStringList otherLines;
};

// The local tables' column names as they are spelled on every provider (a
// provider may report another letter case, as SQLite reports a column of a
// subquery as the subquery spells it). The times table keeps the school
// table's own names.
QStringList names(const char *spaced)
{
    // Splits at each single space, so a doubled space would yield an empty name, and a literal
    // continued on the next source line needs its trailing space or two names run together.
    return QString::fromLatin1(spaced).split(QLatin1Char(' '));
}

// Returns a reference into the static table, or to a static empty list for a table without an
// entry, such as times; either stays valid for the rest of the program. The order of the names has
// no effect on the local table, whose columns follow the statement's result: the names serve only
// to look up a spelling.
const QStringList &localColumns(const QString &localTable)
{
    static const QHash<QString, QStringList> columns = {
        { QStringLiteral("schoolsNir"),
            names("SchoolCode schoolname Expired StageType SchoolType PlaceType Shift SchoolModel SchoolSex "
                  "RegionCode") },
        { QStringLiteral("schoolsRah"),
            names("SchoolCode Expired schoolname StageType SchoolType PlaceType Shift SchoolModel SchoolSex "
                  "RegionCode") },
        { QStringLiteral("schoolsEbt"),
            names("SchoolCode Expired schoolname StageType SchoolType PlaceType Shift SchoolModel SchoolSex "
                  "RegionCode") },
        { QStringLiteral("Regions"), names("RegionCode regionname OstanCode") },
        { QStringLiteral("Ostans"), names("OstanCode ostanname") },
        { QStringLiteral("MajorCoursesNir"),
            names(
                "MajorCode MajorName MinFinal CourseType StartDate EndDate GradeID StartDateFinal "
                "EndDateFinal "
                "Branchcode Branch mStartDate mEndDate Field CodeKar OptionalUnits PublicUnits GraduateUnits "
                "FirstYearMajorCode CourseCode codenoedars noedars Priority Equivalent "
                "AlternativeCourseCode") },
        { QStringLiteral("CoursesNir"),
            names("CourseCode TheoryWeekTime PracticalWeekTime SumWeekTime CourseName Units MinScore "
                  "StartValidate EndValidate CourseFlag ScoreType GroupOne GroupTwo TermA TermB HardDegree "
                  "EstandardCode Degree Motavalli NumberOfKardaneshTerm TeoricTermHoure PracticalTermHoure "
                  "SumTermHoure MajorOfTeaching PreviousCourseCode") },
        { QStringLiteral("MajorCoursesRah"),
            names("MajorCode MajorName GradeId CourseCode StartDate EndDate") },
        { QStringLiteral("CoursesRah"),
            names("CourseCode TheoryWeekTime PracticalWeekTime SumWeekTime CourseName") },
        { QStringLiteral("MajorCoursesEbt"),
            names("MajorCode MajorName GradeId CourseCode StartDate EndDate") },
        { QStringLiteral("CoursesEbt"),
            names("CourseCode TheoryWeekTime PracticalWeekTime SumWeekTime CourseName") },
        { QStringLiteral("meli"), names("Cod Shahr Ostan") },
    };
    static const QStringList none;
    const auto found = columns.constFind(localTable);
    return found == columns.cend() ? none : *found;
}

// The three named kinds defer to the predicates on the kind number, so a number that none of them
// accepts still gets the steps marked All: times, Regions, Ostans and, in a companion database,
// meli.
bool holds(Kinds kinds, int kind)
{
    switch (kinds) {
    case Kinds::All:
        return true;
    case Kinds::Niro:
        return isNiroKind(kind);
    case Kinds::Rahnamaee:
        return isRahnamaeeKind(kind);
    case Kinds::Tosifi:
        return isTosifiKind(kind);
    }
    return false;
}

// Shared by the Rahnamaee and Tosifi steps for companion databases. There MajorName and GradeId
// are read as plain columns, while the statements for other databases have to compute them.
const QStringList &majorCoursesOfGuidanceSchools()
{
    static const QStringList lines = { QStringLiteral("  select "), QStringLiteral("  MajorCode,MajorName,GradeId,CourseCode,StartDate,EndDate from dbo.MajorCourses ") };
    return lines;
}

// Serves as otherLines of both the Rahnamaee and the Tosifi courses step. Their companionLines are
// empty, so companion databases are read with this text as well.
const QStringList &coursesOfLowerSchools()
{
    static const QStringList lines = {
        QStringLiteral("  select "),
        QStringLiteral("     c.CourseCode,  c.TheoryWeekTime,  c.PracticalWeekTime,c.SumWeekTime  "),
        QStringLiteral("  ,CONVERT(nvarchar(50),c.CourseName) as CourseName  "),
        QStringLiteral("   FROM  dbo.Courses c   "),
    };
    return lines;
}

// The order of the entries is the order in which tables are copied. A box may have several
// entries, one per school kind, each filling a local table of its own; a box without an entry for
// a kind copies nothing there.
const std::vector<StepText> &stepTexts()
{
    // The aliases must match localColumns() apart from letter case. In the MajorCoursesNir text
    // for other databases, a course without an alternative gets its own code, except that 5406
    // becomes 5413 and 5407 becomes 5414. The LEFT JOINs there and in CoursesNir keep rows without
    // a partner, with nulls, and repeat a course that has several previous courses. The
    // MajorCoursesEbt text turns the grade bits 1, 2, 4, 8, 16, 32 into 1 to 6, gives null for
    // other values, and its INNER JOIN drops rows whose major is not in Majors.
    static const std::vector<StepText> steps = {
        { ReferenceBox::Times, Kinds::All, Databases::Any, "times", {}, { QStringLiteral(" select * from dbo.times as s") } },
        { ReferenceBox::Schools, Kinds::Niro, Databases::Any, "schoolsNir", {},
            { QStringLiteral(" select s.SchoolCode,CONVERT(nvarchar(50), s.Name) AS schoolname,s.Expired, s.StageType,  s.SchoolType,  s.PlaceType,  s.Shift,   s.SchoolModel,  s.Sex as SchoolSex, s.RegionCode from dbo.schools as s") } },
        { ReferenceBox::Schools, Kinds::Rahnamaee, Databases::Any, "schoolsRah", {},
            { QStringLiteral(" select s.SchoolCode,s.ExpireYear as Expired,CONVERT(nvarchar(50),s.schoolname) AS schoolname,s.StageType,  s.SchoolType,  s.PlaceType,  s.Shift,   s.SchoolModel, s.SchoolSex,s.RegionCode from dbo.schools as s  ") } },
        { ReferenceBox::Schools, Kinds::Tosifi, Databases::Any, "schoolsEbt", {},
            { QStringLiteral(" select s.SchoolCode,s.ExpireYear as Expired,CONVERT(nvarchar(50),s.schoolname) AS schoolname,s.StageType,  s.SchoolType,  s.PlaceType,  s.Shift,   s.SchoolModel, s.SchoolGender as SchoolSex, s.RegionCode from dbo.schools as s  ") } },
        { ReferenceBox::Regions, Kinds::All, Databases::Any, "Regions", {}, { QStringLiteral(" SELECT   RegionCode,CONVERT(nvarchar(30),Name) AS  regionname,  OstanCode FROM   dbo.Regions  ") } },
        { ReferenceBox::Ostans, Kinds::All, Databases::Any, "Ostans", {}, { QStringLiteral(" SELECT  OstanCode,CONVERT(nvarchar(30), Name) AS  ostanname FROM  dbo.Ostans ") } },
        { ReferenceBox::MajorCourses, Kinds::Niro, Databases::Any, "MajorCoursesNir",
            {
                QStringLiteral("  select "),
                QStringLiteral("  MajorCode,MajorName, MinFinal, CourseType, StartDate, EndDate,GradeID,  "),
                QStringLiteral("StartDateFinal,EndDateFinal,Branchcode,Branch,mStartDate,mEndDate,Field,  "),
                QStringLiteral(" CodeKar, OptionalUnits, PublicUnits, GraduateUnits, FirstYearMajorCode,CourseCode,   "),
                QStringLiteral("  codenoedars,  noedars  , Priority,Equivalent  ,    "),
                QStringLiteral(" AlternativeCourseCode      "),
                QStringLiteral("   FROM  dbo.MajorCourses  "),
            },
            {
                QStringLiteral("  select "),
                QStringLiteral("     mjcc.MajorCode,  mjcc.MajorName,  mjcc.MinFinal,  mjcc.CourseType,  mjcc.StartDate,  mjcc.EndDate,  mjcc.Grade as GradeID,  "),
                QStringLiteral("  mjcc.StartDateFinal,  mjcc.EndDateFinal,  mjcc.Branchcode, mjcc.Branch, mjcc.mStartDate,  mjcc.mEndDate,  mjcc.Field,  "),
                QStringLiteral("    mjcc.CodeKar,  mjcc.OptionalUnits,  mjcc.PublicUnits,  mjcc.GraduateUnits,  mjcc.FirstYearMajorCode,     mjcc.CourseCode,   "),
                QStringLiteral("  (case when (mjcc.CourseType = 3 and mjcc.EndDateFinal = 0 ) then 1 else 0 end) as codenoedars,  (case when (mjcc.CourseType = 3 and mjcc.EndDateFinal = 0 ) then N'نهايي' else N'غيرنهايي' end) as noedars  , ac.Priority,ac.Equivalent  ,    "),
                QStringLiteral(" case when ac.AlternativeCourseCode is null then (case when mjcc.CourseCode=5406 then 5413   "),
                QStringLiteral(" when mjcc.CourseCode=5407 then 5414 else mjcc.CourseCode END) else ac.AlternativeCourseCode end as  AlternativeCourseCode      "),
                QStringLiteral("    FROM (SELECT    mjc.MajorCode, CONVERT(nvarchar(30), m.Name) as MajorName,  mjc.MinFinal,  mjc.CourseType,  mjc.StartDate,  mjc.EndDate,  mjc.Grade,    "),
                QStringLiteral("   mjc.StartDateFinal,  mjc.EndDateFinal,  m.Branch as Branchcode, CONVERT(nvarchar(20),EnumBranchTypes.[Description]) as Branch,  m.StartDate as mStartDate,  m.EndDate as mEndDate,  m.Field,   "),
                QStringLiteral("   m.SubBranch,  CONVERT(nvarchar(30), m.CodeKar) as CodeKar,  m.OptionalUnits,  m.PublicUnits,  m.GraduateUnits,  m.FirstYearMajorCode ,mjc.coursecode   "),
                QStringLiteral("   FROM  dbo.MajorCourses mjc    LEFT JOIN dbo.Majors m ON (mjc.MajorCode = m.MajorCode)     "),
                QStringLiteral("   LEFT JOIN dbo.EnumBranchTypes AS EnumBranchTypes ON m.Branch = EnumBranchTypes.Code    "),
                QStringLiteral("    ) as mjcc  LEFT JOIN dbo.AlternativeCourses1 as ac  ON (mjcc.CourseCode = ac.CourseCode) and (mjcc.MajorCode = ac.MajorCode) "),
            } },
        { ReferenceBox::Courses, Kinds::Niro, Databases::Any, "CoursesNir",
            {
                QStringLiteral("  select "),
                QStringLiteral(" CourseCode,TheoryWeekTime,PracticalWeekTime,SumWeekTime  "),
                QStringLiteral("  ,CourseName, Units, MinScore ,StartValidate,EndValidate,CourseFlag,ScoreType "),
                QStringLiteral("   ,GroupOne,GroupTwo,   "),
                QStringLiteral(" TermA,TermB,HardDegree, EstandardCode,Degree,Motavalli, NumberOfKardaneshTerm,  "),
                QStringLiteral(" TeoricTermHoure, PracticalTermHoure, SumTermHoure,MajorOfTeaching ,PreviousCourseCode   "),
                QStringLiteral("   FROM  dbo.Courses   "),
            },
            {
                QStringLiteral("  select "),
                QStringLiteral("     c.CourseCode,  c.TheoryWeekTime,  c.PracticalWeekTime,c.SumWeekTime  "),
                QStringLiteral("  ,CONVERT(nvarchar(50),c.[Name]) as CourseName,  c.Units,  c.MinScore ,  c.StartValidate,  c.EndValidate,  c.CourseFlag,  c.ScoreType "),
                QStringLiteral("   ,ci.GroupOne,  ci.GroupTwo,   "),
                QStringLiteral("   ci.TermA,  ci.TermB,  ci.HardDegree,  ci.EstandardCode,  ci.Degree,  ci.Motavalli,  ci.NumberOfKardaneshTerm,  "),
                QStringLiteral("    ci.TeoricTermHoure,  ci.PracticalTermHoure,  ci.SumTermHoure,  ci.MajorOfTeaching ,    pc.PreviousCourseCode   "),
                QStringLiteral("   FROM  dbo.Courses c   "),
                QStringLiteral("   LEFT JOIN dbo.CourseInfo as ci  ON (c.CourseCode = ci.CourseCode)  "),
                QStringLiteral("   LEFT JOIN dbo.PreviousCourses as pc  ON (c.CourseCode = pc.CourseCode)  "),
            } },
        { ReferenceBox::MajorCourses, Kinds::Rahnamaee, Databases::Any, "MajorCoursesRah",
            majorCoursesOfGuidanceSchools(),
            { QStringLiteral("  select "),
                QStringLiteral(" MajorCode,case when MajorCode=3 then N'راهنمايي' else N'متوسطه اول' end as MajorName, Grade as GradeId,CourseCode,StartDate,EndDate  FROM  dbo.MajorCourses") } },
        { ReferenceBox::Courses, Kinds::Rahnamaee, Databases::Any, "CoursesRah", {}, coursesOfLowerSchools() },
        { ReferenceBox::MajorCourses, Kinds::Tosifi, Databases::Any, "MajorCoursesEbt",
            majorCoursesOfGuidanceSchools(),
            {
                QStringLiteral("  select "),
                QStringLiteral(" mjc.MajorCode, CONVERT(nvarchar(30), m.MajorName) as MajorName, "),
                QStringLiteral(" case  when mjc.Grade=1 then 1  when mjc.Grade=2 then 2  when mjc.Grade=4 then 3  when mjc.Grade=8 then 4 when mjc.Grade=16 then 5  when mjc.Grade=32 then 6  end  as Gradeid,   "),
                QStringLiteral(" mjc.CourseCode, mjc.StartDate, mjc.EndDate "),
                QStringLiteral(" FROM dbo.MajorCourses mjc INNER JOIN dbo.Majors m ON (mjc.MajorCode = m.MajorCode) "),
            } },
        { ReferenceBox::Courses, Kinds::Tosifi, Databases::Any, "CoursesEbt", {}, coursesOfLowerSchools() },
        { ReferenceBox::Meli, Kinds::All, Databases::CompanionOnly, "meli", { QStringLiteral("  SELECT c.Cod, CONVERT(nvarchar(50), c.Shahr) as Shahr, CONVERT(nvarchar(30), c.Ostan) as Ostan FROM      codemeli c   ") }, {} },
    };
    return steps;
}

// The statement as SQLite reads it: every conversion to text of a length
// becomes the dialect's cut of the text, and national-character literals
// plain ones. Nothing else in the texts differs between the two.
QString sqliteText(const QString &serverText, const Dialect &dialect)
{
    // Captures the length and the converted expression, without the blanks around it. The
    // expression may not contain parentheses: a conversion around a function call would not match
    // and would reach SQLite unchanged, so the step texts have to convert plain columns only.
    static const QRegularExpression conversion(
        QStringLiteral("CONVERT\\(nvarchar\\((\\d+)\\),\\s*([^()]+?)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    // The word boundary keeps the pattern to an N standing alone before the quote, not the last
    // letter of a longer word. The quote is part of the match, so the replacement has to put it
    // back.
    static const QRegularExpression nationalLiteral(QStringLiteral("\\bN'"));
    QString text;
    qsizetype from = 0;
    // Copies the text between matches as it is and replaces each match. For "CONVERT(nvarchar(50),
    // s.Name) AS schoolname" the dialect is asked for s.Name cut to 50, and the alias after it is
    // carried over by the next piece.
    for (const QRegularExpressionMatch &match : conversion.globalMatch(serverText)) {
        text += serverText.mid(from, match.capturedStart() - from);
        text += dialect.toText(match.captured(2), match.captured(1).toInt());
        from = match.capturedEnd();
    }
    // The rest after the last match; with no match from is still 0 and this is the whole text.
    text += serverText.mid(from);
    return text.replace(nationalLiteral, QStringLiteral("'"));
}

} // namespace

// referenceBoxFromName() searches this list, so a box left out of it could not be found by its
// name.
const QList<ReferenceBox> &allReferenceBoxes()
{
    static const QList<ReferenceBox> boxes = { ReferenceBox::Times, ReferenceBox::Schools, ReferenceBox::Regions,
        ReferenceBox::Ostans, ReferenceBox::MajorCourses, ReferenceBox::Courses, ReferenceBox::Meli };
    return boxes;
}

// These names are what referenceBoxFromName() reads back, so they must differ from each other in
// more than letter case.
QString referenceBoxName(ReferenceBox box)
{
    switch (box) {
    case ReferenceBox::Times:
        return QStringLiteral("times");
    case ReferenceBox::Schools:
        return QStringLiteral("schools");
    case ReferenceBox::Regions:
        return QStringLiteral("regions");
    case ReferenceBox::Ostans:
        return QStringLiteral("ostans");
    case ReferenceBox::MajorCourses:
        return QStringLiteral("majorcourses");
    case ReferenceBox::Courses:
        return QStringLiteral("courses");
    // Leaves the switch for the return below it, which gives the function a result on every path
    // while the switch still names each box without a default.
    case ReferenceBox::Meli:
        break;
    }
    return QStringLiteral("meli");
}

// Blanks around the name and letter case do not matter: " Regions " finds the Regions box. An
// empty or unknown name gives nullopt.
std::optional<ReferenceBox> referenceBoxFromName(const QString &name)
{
    for (ReferenceBox box : allReferenceBoxes()) {
        if (referenceBoxName(box).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return box;
    }
    return std::nullopt;
}

// Uses the same tests on kind and database as copySteps(), so a box applies exactly when ticking
// it would yield at least one step. Meli, for instance, applies to every kind, but only with
// companion set. A condition added to one of the two functions belongs in the other as well.
bool boxApplies(ReferenceBox box, int kind, bool companion)
{
    for (const StepText &step : stepTexts()) {
        if (step.box == box && holds(step.kinds, kind) && (companion || step.databases == Databases::Any))
            return true;
    }
    return false;
}

// Walks the step table and not the boxes, so the order in which boxes were ticked has no effect
// and a box listed twice still gives its step once. No boxes, or none that apply, give an empty
// result.
std::vector<CopyStep> copySteps(const QList<ReferenceBox> &boxes, int kind, bool companion, const Dialect &dialect)
{
    std::vector<CopyStep> steps;
    for (const StepText &step : stepTexts()) {
        if (!boxes.contains(step.box) || !holds(step.kinds, kind))
            continue;
        if (step.databases == Databases::CompanionOnly && !companion)
            continue;
        // Both choices are lists inside the static table, so the reference binds without a copy
        // and outlives the loop.
        const QStringList &lines
            = companion && !step.companionLines.isEmpty() ? step.companionLines : step.otherLines;
        // The line break keeps the last word of one line apart from the first of the next, whether
        // or not the lines carry blanks at their ends.
        const QString serverText = lines.join(QLatin1Char('\n'));
        const QString localTable = QString::fromLatin1(step.localTable);
        steps.push_back({ step.box, localTable,
            dialect.isSqlServer() ? serverText : sqliteText(serverText, dialect), localColumns(localTable) });
    }
    return steps;
}

// Looks the reported name up without regard to letter case and returns the listed spelling: the
// MajorCoursesEbt statement reports Gradeid, and the local column becomes GradeId. A name not in
// the list comes back as it was, which is how the times table keeps its own.
QString CopyStep::localColumnName(const QString &resultName) const
{
    for (const QString &name : columns) {
        if (name.compare(resultName, Qt::CaseInsensitive) == 0)
            return name;
    }
    return resultName;
}

// For a local column, the names its source column has in the school tables, undoing the aliases of
// the copy statements. Tables without an entry get the empty list; CoursesRah and CoursesEbt need
// none, since their CourseName is read from a column of that name.
const std::vector<RenamedColumn> &renamedColumns(const QString &localTable)
{
    // One list for all three schools tables, so it names the source columns of each kind: the sex
    // column is Sex for Niro, SchoolSex itself for Rahnamaee and SchoolGender for Tosifi.
    static const std::vector<RenamedColumn> schools = {
        { QStringLiteral("schoolname"), { QStringLiteral("Name"), QStringLiteral("SchoolName") } },
        { QStringLiteral("Expired"), { QStringLiteral("ExpireYear") } },
        { QStringLiteral("SchoolSex"), { QStringLiteral("Sex"), QStringLiteral("SchoolGender") } },
    };
    static const std::vector<RenamedColumn> regions
        = { { QStringLiteral("regionname"), { QStringLiteral("Name") } } };
    static const std::vector<RenamedColumn> ostans
        = { { QStringLiteral("ostanname"), { QStringLiteral("Name") } } };
    static const std::vector<RenamedColumn> grade
        = { { QStringLiteral("GradeID"), { QStringLiteral("Grade") } } };
    // Kept apart from the list above for its extra true: MajorCoursesEbt is the one table whose
    // copy turns grade bits into numbers, so its grade cannot go back unchanged.
    static const std::vector<RenamedColumn> gradeFromBits
        = { { QStringLiteral("GradeId"), { QStringLiteral("Grade") }, true } };
    static const std::vector<RenamedColumn> courseName
        = { { QStringLiteral("CourseName"), { QStringLiteral("Name") } } };
    static const std::vector<RenamedColumn> none;
    static const QHash<QString, const std::vector<RenamedColumn> *> tables = {
        { QStringLiteral("schoolsNir"), &schools },
        { QStringLiteral("schoolsRah"), &schools },
        { QStringLiteral("schoolsEbt"), &schools },
        { QStringLiteral("Regions"), &regions },
        { QStringLiteral("Ostans"), &ostans },
        { QStringLiteral("MajorCoursesNir"), &grade },
        { QStringLiteral("MajorCoursesRah"), &grade },
        { QStringLiteral("MajorCoursesEbt"), &gradeFromBits },
        { QStringLiteral("CoursesNir"), &courseName },
    };
    // The lookup is by exact letter case, and the default pointer means that there is always a
    // list to dereference.
    return *tables.value(localTable, &none);
}

// The inverse of the CASE on Grade in the MajorCoursesEbt statement: grade 1 gives 1, grade 3
// gives 1 << 2 = 4 and grade 6 gives 32. Null, text that is no number and grades outside 1 to 6
// give a null QVariant.
QVariant gradeAsBit(const QVariant &gradeId)
{
    bool ok = false;
    const qlonglong grade = gradeId.toLongLong(&ok);
    // The range is checked before the shift below, where a grade of 0 would mean shifting by -1,
    // which is undefined.
    if (gradeId.isNull() || !ok || grade < 1 || grade > 6)
        return QVariant();
    return QVariant::fromValue<qint64>(qint64(1) << (grade - 1));
}

// The pairs in the order the restore works through them, each table in a transaction of its own,
// so the earlier ones stay when a later one fails. The times and meli tables have no pair: they
// are copied but not restored.
std::vector<RestorePair> restorePairs(int kind)
{
    // Falls through to the Tosifi name for any kind that is neither of the other two, so it may be
    // called only where schoolKind holds.
    const auto ofKind = [kind](const char *niro, const char *rahnamaee, const char *tosifi) {
        return QString::fromLatin1(isNiroKind(kind) ? niro : (isRahnamaeeKind(kind) ? rahnamaee : tosifi));
    };
    // A kind outside the three has no schools, major courses or courses table in the local file,
    // so only Regions and Ostans are restored for it.
    const bool schoolKind = isNiroKind(kind) || isRahnamaeeKind(kind) || isTosifiKind(kind);
    std::vector<RestorePair> pairs;
    if (schoolKind)
        pairs.push_back({ ofKind("schoolsNir", "schoolsRah", "schoolsEbt"), QStringLiteral("schools") });
    pairs.push_back({ QStringLiteral("Regions"), QStringLiteral("Regions") });
    pairs.push_back({ QStringLiteral("Ostans"), QStringLiteral("Ostans") });
    if (schoolKind) {
        pairs.push_back(
            { ofKind("MajorCoursesNir", "MajorCoursesRah", "MajorCoursesEbt"), QStringLiteral("MajorCourses") });
        pairs.push_back({ ofKind("CoursesNir", "CoursesRah", "CoursesEbt"), QStringLiteral("Courses") });
    }
    return pairs;
}

} // namespace sabt
