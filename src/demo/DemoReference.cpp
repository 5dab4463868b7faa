/*
 * Fills the reference tables of one demo database. DemoReference::write() first writes what the
 * families share: provinces, regions, schools and periods. It then branches: the companion gets
 * joined catalog rows, Niro a catalog in separate tables plus course groups, and the others the
 * lower school catalog. Both upper secondary layouts are built from niroCourses(),
 * niroMajorCourses() and alternatives(), so their codes agree. The catalogs follow from fixed
 * lists and arithmetic; random numbers go into the schools and the course groups.
 */
#include "DemoReference.h"

#include "DemoRowWriter.h"
#include "PersianNames.h"

#include <set>

namespace sabt {

namespace {

// Reference names are stored with the Arabic letter forms of the school system.
QString stored(const char *utf8)
{
    return PersianNames::toArabicLetters(QString::fromUtf8(utf8));
}

// The pieces are not trimmed, so the lists below must have no spaces around their commas, not even
// where a literal is broken over two lines.
QStringList columns(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(','));
}

// A name's position is the subject number that niroCourseCode() turns into a code, so reordering
// the list gives courses other codes. The loops over it count to a literal 8 and must change with
// its length.
const char *const niroSubjects[]
    = { "ادبیات فارسی", "عربی", "زبان انگلیسی", "دین و زندگی", "ریاضی", "فیزیک", "شیمی", "زیست شناسی" };
// Matched by position with the 30 codes of preUniversityCourses(). Both lists need the same
// length, since niroCourses() runs over the codes and reads a name for each.
const char *const preUniversityNames[] = { "ریاضی عمومی 1", "ریاضی عمومی 2", "فیزیک 1", "فیزیک 2", "شیمی 1",
    "شیمی 2", "زیست شناسی 1", "زیست شناسی 2", "زبان انگلیسی 1", "زبان انگلیسی 2", "زبان و ادبیات فارسی 1",
    "زبان و ادبیات فارسی 2", "معارف اسلامی 1", "معارف اسلامی 2", "حسابان", "هندسه 1", "هندسه 2", "گسسته",
    "جبر و احتمال", "آمار و مدلسازی", "تاریخ", "جغرافیا", "اقتصاد", "روانشناسی", "منطق", "فلسفه",
    "جامعه شناسی", "عربی", "دیفرانسیل", "زمین شناسی" };
// lowerCourses() reads the lists of the lower schools with literal counts: 12 subjects and 3
// grades here, 7 subjects and 6 grades for the other family.
const char *const rahnamaeeSubjects[] = { "قرآن", "پیام های آسمان", "فارسی", "نگارش", "عربی", "زبان انگلیسی",
    "ریاضی", "علوم تجربی", "مطالعات اجتماعی", "فرهنگ و هنر", "کار و فناوری", "تربیت بدنی" };
const char *const rahnamaeeGrades[] = { "هفتم", "هشتم", "نهم" };
const char *const tosifiSubjects[]
    = { "قرآن", "فارسی", "ریاضی", "علوم", "هدیه های آسمان", "مطالعات اجتماعی", "نگارش" };
const char *const tosifiGrades[] = { "اول", "دوم", "سوم", "چهارم", "پنجم", "ششم" };

// The pre-university course codes of the upper secondary schools.
const QList<int> &preUniversityCourses()
{
    static const QList<int> codes = [] {
        QList<int> list { 1393, 1421, 1424, 1425, 1426, 1450, 1451, 1455, 1456, 1458, 1460 };
        // Adds 19 codes to the 11 above, which makes the 30 that the names are matched with.
        for (int code = 1475; code <= 1493; ++code)
            list.append(code);
        return list;
    }();
    return codes;
}

// Subjects run from 0 to 7 and levels from 1 to 3, which fills 1101 to 1124 without gaps. Subject
// 4 at level 3 is 1100 + 12 + 3 = 1115; previousCourses() works this backwards.
int niroCourseCode(int subject, int level)
{
    return 1100 + subject * 3 + level;
}

// A course before it is laid out in either catalog. In the Niro list the grade is 1 to 3 for the
// school years and 5 for the pre-university courses; theory and practical are weekly hours.
struct Course {
    int code;
    QString name;
    int grade;
    int theory;
    int practical;
};

// Gives 58 courses: 24 from subjects and levels, 4 with fixed codes and 30 pre-university ones.
// Names are already in stored letter form, so the writers insert them as they are.
QList<Course> niroCourses()
{
    QList<Course> list;
    for (int s = 0; s < 8; ++s) {
        for (int level = 1; level <= 3; ++level) {
            // Theory comes to 2, 3 or 4 hours: subject 4 at level 3 has 2 + 7 % 3 = 3. Subjects
            // from 5 on get one practical hour.
            list.append({ niroCourseCode(s, level),
                stored(niroSubjects[s]) + QLatin1Char(' ') + QString::number(level), level,
                2 + (s + level) % 3, s >= 5 ? 1 : 0 });
        }
    }
    list.append({ 5406, stored("آمادگی دفاعی"), 2, 1, 1 });
    list.append({ 5407, stored("تربیت بدنی 2"), 3, 0, 2 });
    // 5413 and 5414 replace 5406 and 5407 in writeFlatCatalog(). They are courses of their own
    // here, but niroMajorCourses() gives them to no major.
    list.append({ 5413, stored("آمادگی دفاعی (جایگزین)"), 2, 1, 1 });
    list.append({ 5414, stored("تربیت بدنی (جایگزین)"), 3, 0, 2 });
    for (int i = 0; i < preUniversityCourses().size(); ++i)
        list.append({ preUniversityCourses().at(i), stored(preUniversityNames[i]), 5, 2 + i % 3,
            i % 4 == 0 ? 1 : 0 });
    return list;
}

QList<Course> lowerCourses(Family family)
{
    QList<Course> list;
    // A family other than Rahnamaee gets the Tosifi courses, with six grades of seven subjects.
    const bool rahnamaee = family == Family::Rahnamaee;
    const int grades = rahnamaee ? 3 : 6;
    const int subjects = rahnamaee ? 12 : 7;
    for (int g = 1; g <= grades; ++g) {
        for (int i = 1; i <= subjects; ++i) {
            const QString name = rahnamaee
                ? QString(
                    stored(rahnamaeeSubjects[i - 1]) + QLatin1Char(' ') + stored(rahnamaeeGrades[g - 1]))
                : QString(stored(tosifiSubjects[i - 1]) + stored(" پایه ") + stored(tosifiGrades[g - 1]));
            // The code holds family, grade and subject: Rahnamaee grade 2, subject 5 is 2000 + 200
            // + 5 = 2205, with 1 + 7 % 4 = 4 theory hours and 1 practical. Subject numbers have to
            // stay below 100 to keep the grades apart.
            list.append(
                { (rahnamaee ? 2000 : 3000) + g * 100 + i, name, g, 1 + (i + g) % 4, i % 5 == 0 ? 1 : 0 });
        }
    }
    return list;
}

struct Major {
    int code;
    const char *name;
    int branch;
    int firstYear;
};

const QList<Major> &niroMajors()
{
    // The branch is read as a position in branchNames after taking off 1, so it has to be 1 to 3.
    // niroMajorCourses() uses these codes as literals, and a code it uses has to be listed here.
    static const QList<Major> majors {
        { 6, "عمومی", 1, 6 },
        { 1, "ریاضی فیزیک", 1, 6 },
        { 2, "علوم تجربی", 1, 6 },
        { 3, "ادبیات و علوم انسانی", 1, 6 },
        { 4, "علوم و معارف اسلامی", 1, 6 },
        { 31, "شبکه و نرم افزار رایانه", 2, 6 },
        { 32, "حسابداری", 3, 6 },
        { 20, "پیش دانشگاهی ریاضی", 1, 1 },
        { 21, "پیش دانشگاهی تجربی", 1, 2 },
        { 22, "پیش دانشگاهی انسانی", 1, 3 },
        { 23, "پیش دانشگاهی هنر", 1, 3 },
        { 24, "پیش دانشگاهی معارف", 1, 4 },
    };
    return majors;
}

const char *const branchNames[] = { "نظری", "فنی و حرفه ای", "کار و دانش" };

// The link between a major and a course. Type 3 together with endDateFinal 0 is what
// writeFlatCatalog() counts as a final examination course.
struct MajorCourse {
    int major;
    int course;
    int grade;
    int courseType;
    int endDateFinal;
};

// Gives 178 links: 8 for the first year, 18 for each of six majors and 62 for the pre-university
// courses. Both catalog layouts write them in this order.
QList<MajorCourse> niroMajorCourses()
{
    QList<MajorCourse> list;
    auto add = [&list](int major, int course, int grade) {
        // Grades 3 and 5 get type 3, the others 1 or 2 by the parity of the code. A code divisible
        // by 4 gets the end year 1395: 1112 does, while 1115 keeps 0.
        const int type = grade == 3 || grade == 5 ? 3 : 1 + course % 2;
        list.append({ major, course, grade, type, course % 4 == 0 ? 1395 : 0 });
    };
    // First-year courses belong to major 6 alone, the one that majors 1 to 4, 31 and 32 name as
    // their first year.
    for (int s = 0; s < 8; ++s)
        add(6, niroCourseCode(s, 1), 1);
    for (int major : { 1, 2, 3, 4, 31, 32 }) {
        for (int s = 0; s < 8; ++s) {
            add(major, niroCourseCode(s, 2), 2);
            add(major, niroCourseCode(s, 3), 3);
        }
        add(major, 5406, 2);
        add(major, 5407, 3);
    }
    const QList<int> &pre = preUniversityCourses();
    for (int i = 0; i < pre.size(); ++i) {
        // The first eight courses go to all five pre-university majors, the other 22 to one major
        // apiece in turn: i = 8 goes to 20 + 3 = 23.
        if (i < 8) {
            for (int major = 20; major <= 24; ++major)
                add(major, pre.at(i), 5);
        } else {
            add(20 + i % 5, pre.at(i), 5);
        }
    }
    return list;
}

struct Alternative {
    int course;
    int major;
    int priority;
    int alternative;
};

const QList<Alternative> &alternatives()
{
    // Course 1103 in major 3 may be replaced by 1102 first and 1106 second; course 1115 in major 1
    // by 1114. The pairs have to exist in niroMajorCourses() to show up in the flat catalog.
    static const QList<Alternative> list {
        { niroCourseCode(0, 3), 3, 1, niroCourseCode(0, 2) },
        { niroCourseCode(0, 3), 3, 2, niroCourseCode(1, 3) },
        { niroCourseCode(4, 3), 1, 1, niroCourseCode(4, 2) },
    };
    return list;
}

// Previous courses: each level of a subject needs the level before it.
QList<int> previousCourses(int course)
{
    // Codes outside the block made by niroCourseCode() have no previous course, and the arithmetic
    // below would give nonsense for them.
    if (course < 1101 || course > 1124)
        return {};
    const int subject = (course - 1101) / 3;
    const int level = (course - 1101) % 3 + 1;
    QList<int> result;
    if (level > 1)
        result.append(niroCourseCode(subject, level - 1));
    // The third level of subject 4 needs both lower levels: 1115 gives 1114 and 1113. This makes
    // one course with two previous ones.
    if (level == 3 && subject == 4)
        result.append(niroCourseCode(subject, 1));
    return result;
}

// True for the 24 codes of niroCourseCode(). Callers rely on this range when they use (code -
// 1101) / 3 as a position in niroSubjects, which has 8 names.
bool hasCourseInfo(int course)
{
    return course >= 1101 && course <= 1124;
}

// Writes the catalog as separate tables and returns the rows of all seven. One pass over
// niroCourses() feeds Courses, CourseInfo and PreviousCourses, so a course's rows come from the
// same values. Nothing here draws random numbers.
std::int64_t writeNiroCatalog(const DemoDatabase &c)
{
    DemoRowWriter branches(c, QStringLiteral("EnumBranchTypes"), columns("Code,Description"));
    for (int i = 0; i < 3; ++i)
        branches.insert(i + 1, stored(branchNames[i]));

    DemoRowWriter majors(c, QStringLiteral("Majors"),
        columns("MajorCode,Name,Branch,SubBranch,StartDate,EndDate,Field,CodeKar,OptionalUnits,"
                "PublicUnits,GraduateUnits,FirstYearMajorCode"));
    for (const Major &m : niroMajors()) {
        majors.insert(m.code, stored(m.name), m.branch, m.branch * 10, 1380, 0, m.code % 5 + 1,
            QStringLiteral("K-%1").arg(m.code), 4, 60, 96, m.firstYear);
    }

    DemoRowWriter courses(c, QStringLiteral("Courses"),
        columns("CourseCode,Name,TheoryWeekTime,PracticalWeekTime,SumWeekTime,Units,MinScore,"
                "StartValidate,EndValidate,CourseFlag,ScoreType"));
    DemoRowWriter info(c, QStringLiteral("CourseInfo"),
        columns("CourseCode,GroupOne,GroupTwo,TermA,TermB,HardDegree,EstandardCode,Degree,Motavalli,"
                "NumberOfKardaneshTerm,TeoricTermHoure,PracticalTermHoure,SumTermHoure,"
                "MajorOfTeaching"));
    DemoRowWriter previous(c, QStringLiteral("PreviousCourses"), columns("CourseCode,PreviousCourseCode"));
    for (const Course &course : niroCourses()) {
        const int sum = course.theory + course.practical;
        // The weekly sum is written twice, as SumWeekTime and as Units. Pre-university courses,
        // grade 5, get score type 2.
        courses.insert(course.code, course.name, course.theory, course.practical, sum, sum, 10.0, 1380, 0,
            course.code % 3, course.grade == 5 ? 2 : 1);
        if (hasCourseInfo(course.code)) {
            const int subject = (course.code - 1101) / 3;
            // Term hours are the weekly hours times 16, so 3 hours of theory become 48.
            info.insert(course.code, course.code % 3, course.code % 2, 1, 2, 1 + course.code % 3,
                QStringLiteral("ST%1").arg(course.code), 1, 0, 0, course.theory * 16, course.practical * 16,
                sum * 16, stored(niroSubjects[subject]));
        }
        for (int p : previousCourses(course.code))
            previous.insert(course.code, p);
    }

    DemoRowWriter majorCourses(c, QStringLiteral("MajorCourses"),
        columns("MajorCode,CourseCode,Grade,StartDate,EndDate,MinFinal,CourseType,"
                "StartDateFinal,EndDateFinal"));
    for (const MajorCourse &mc : niroMajorCourses())
        majorCourses.insert(
            mc.major, mc.course, mc.grade, 1380, 0, 10.0, mc.courseType, 1390, mc.endDateFinal);

    DemoRowWriter alternative(c, QStringLiteral("AlternativeCourses1"),
        columns("CourseCode,MajorCode,Priority,Equivalent,AlternativeCourseCode"));
    for (const Alternative &a : alternatives())
        alternative.insert(a.course, a.major, a.priority, 1, a.alternative);

    return branches.finish() + majors.finish() + courses.finish() + info.finish() + previous.finish()
        + majorCourses.finish() + alternative.finish();
}

// The companion layout: majors and courses joined into one row each, as the
// reference copy of an upper secondary database reads them.
std::int64_t writeFlatCatalog(const DemoDatabase &c)
{
    // Built once here and kept, because niroCourses() makes its whole list anew on each call.
    const QList<Course> courseList = niroCourses();
    auto courseOf = [&courseList](int code) {
        for (const Course &course : courseList) {
            if (course.code == code)
                return course;
        }
        return Course { code, QString(), 0, 0, 0 };
    };

    DemoRowWriter majorCourses(c, QStringLiteral("MajorCourses"),
        columns("MajorCode,MajorName,MinFinal,CourseType,StartDate,EndDate,GradeID,"
                "StartDateFinal,EndDateFinal,Branchcode,Branch,mStartDate,mEndDate,Field,"
                "CodeKar,OptionalUnits,PublicUnits,GraduateUnits,FirstYearMajorCode,"
                "CourseCode,codenoedars,noedars,Priority,Equivalent,AlternativeCourseCode"));
    for (const MajorCourse &mc : niroMajorCourses()) {
        // The search finds a match for each code niroMajorCourses() uses. The pointer is read
        // below without a test, so a major added there needs an entry in niroMajors() too.
        const Major *major = nullptr;
        for (const Major &m : niroMajors()) {
            if (m.code == mc.major)
                major = &m;
        }
        // Type 3 alone is not enough: 1115 in grade 3 is final, but 1112 in the same grade has the
        // end year 1395 and is not.
        const bool isFinal = mc.courseType == 3 && mc.endDateFinal == 0;
        const QString finalText = isFinal ? QStringLiteral("نهايي") : QStringLiteral("غيرنهايي");
        QList<Alternative> rows;
        for (const Alternative &a : alternatives()) {
            if (a.course == mc.course && a.major == mc.major)
                rows.append(a);
        }
        // Without an entry in alternatives() the row still names a course: the replacement for
        // 5406 and 5407, otherwise the course itself.
        const int fallback = mc.course == 5406 ? 5413 : mc.course == 5407 ? 5414 : mc.course;
        // Cut after the change of letters, so the limits of 30 and 20 characters hold for the text
        // that is written.
        const QString majorName = stored(major->name).left(30);
        const QString branch = stored(branchNames[major->branch - 1]).left(20);
        // One row of the joined table. Its 25 values must stay in the order of the column list
        // above; only the last three differ between the rows of one link.
        auto insert = [&](std::optional<int> priority, std::optional<int> equivalent, int alternativeCode) {
            majorCourses.insert(mc.major, majorName, 10.0, mc.courseType, 1380, 0, mc.grade, 1390,
                mc.endDateFinal, major->branch, branch, 1380, 0, major->code % 5 + 1,
                QStringLiteral("K-%1").arg(major->code), 4, 60, 96, major->firstYear, mc.course,
                isFinal ? 1 : 0, finalText, priority, equivalent, alternativeCode);
        };
        // A link with no alternative gets one row with null priority and equivalent. One with
        // alternatives gets a row for each: 1103 in major 3 takes two, so the 178 links make 179
        // rows.
        if (rows.isEmpty())
            insert(std::nullopt, std::nullopt, fallback);
        for (const Alternative &a : rows)
            insert(a.priority, 1, a.alternative);
    }

    DemoRowWriter courses(c, QStringLiteral("Courses"),
        columns("CourseCode,TheoryWeekTime,PracticalWeekTime,SumWeekTime,CourseName,Units,MinScore,"
                "StartValidate,EndValidate,CourseFlag,ScoreType,GroupOne,GroupTwo,TermA,TermB,"
                "HardDegree,EstandardCode,Degree,Motavalli,NumberOfKardaneshTerm,TeoricTermHoure,"
                "PracticalTermHoure,SumTermHoure,MajorOfTeaching,PreviousCourseCode"));
    for (const Course &course : courseList) {
        const int sum = course.theory + course.practical;
        const bool info = hasCourseInfo(course.code);
        // Courses without CourseInfo get nulls in those columns, as an outer join of the separate
        // tables would give.
        auto some = [info](int value) { return info ? std::optional<int>(value) : std::nullopt; };
        const std::optional<QString> standard
            = info ? std::optional<QString>(QStringLiteral("ST%1").arg(course.code)) : std::nullopt;
        // The condition also guards the lookup: a code such as 5406 would point far past the end
        // of niroSubjects.
        const std::optional<QString> teaching
            = info ? std::optional<QString>(stored(niroSubjects[(course.code - 1101) / 3])) : std::nullopt;
        QList<std::optional<int>> previous;
        for (int p : previousCourses(course.code))
            previous.append(p);
        // A null entry keeps a course that has no previous one in the table. A course with two is
        // written twice, as 1115 is, so the 58 courses make 59 rows.
        if (previous.isEmpty())
            previous.append(std::nullopt);
        for (const std::optional<int> &p : previous) {
            courses.insert(course.code, course.theory, course.practical, sum, courseOf(course.code).name, sum,
                10.0, 1380, 0, course.code % 3, course.grade == 5 ? 2 : 1, some(course.code % 3),
                some(course.code % 2), some(1), some(2), some(1 + course.code % 3), standard, some(1),
                some(0), some(0), some(course.theory * 16), some(course.practical * 16), some(sum * 16),
                teaching, p);
        }
    }

    DemoRowWriter meli(c, QStringLiteral("codemeli"), columns("Cod,Shahr,Ostan"));
    for (int i = 0; i < PersianNames::cities().size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            // Three codes for each city, padded to three digits: city 0 has 001 to 003, city 12
            // has 121 to 123. The city's position also picks its province, so provinces() must be
            // at least as long as cities().
            meli.insert(QStringLiteral("%1").arg(i * 10 + k + 1, 3, 10, QLatin1Char('0')),
                PersianNames::toArabicLetters(PersianNames::cities().at(i)),
                PersianNames::toArabicLetters(PersianNames::provinces().at(i)));
        }
    }
    return majorCourses.finish() + courses.finish() + meli.finish();
}

std::int64_t writeLowerCatalog(const DemoDatabase &c, Family family)
{
    const bool rahnamaee = family == Family::Rahnamaee;
    DemoRowWriter majors(c, QStringLiteral("Majors"), columns("MajorCode,MajorName"));
    // Two majors share the Rahnamaee courses: below, each course is linked to 3 for 1380 to 1394
    // and to 5 from 1395 on, with the end date left at 0.
    if (rahnamaee) {
        majors.insert(3, stored("راهنمایی"));
        majors.insert(5, stored("متوسطه اول"));
    } else {
        majors.insert(1, stored("ابتدایی"));
    }
    DemoRowWriter courses(c, QStringLiteral("Courses"),
        columns("CourseCode,CourseName,TheoryWeekTime,PracticalWeekTime,SumWeekTime"));
    DemoRowWriter majorCourses(
        c, QStringLiteral("MajorCourses"), columns("MajorCode,CourseCode,Grade,StartDate,EndDate"));
    for (const Course &course : lowerCourses(family)) {
        courses.insert(
            course.code, course.name, course.theory, course.practical, course.theory + course.practical);
        if (rahnamaee) {
            majorCourses.insert(3, course.code, course.grade, 1380, 1394);
            majorCourses.insert(5, course.code, course.grade, 1395, 0);
        } else {
            // One bit per grade: 1, 2, 4, 8, 16, 32 for grades 1 to 6.
            majorCourses.insert(1, course.code, 1 << (course.grade - 1), 1380, 0);
        }
    }
    return majors.finish() + courses.finish() + majorCourses.finish();
}

// Writes the school's own row and those of other schools; returns the codes
// of the other schools.
QList<int> writeSchools(const DemoDatabase &c, Family family, int schoolCode, int schoolSex,
    DemoRandom &random, const QList<int> &regionCodes)
{
    // The companion names its school columns as Niro does.
    const bool niro = family == Family::Niro || family == Family::Companion;
    // The families differ in column names but not in their order, which lets the two inserts below
    // serve all of them.
    const char *sexColumn = niro ? "Sex" : family == Family::Rahnamaee ? "SchoolSex" : "SchoolGender";
    QStringList names = columns(niro ? "SchoolCode,Name,Expired" : "SchoolCode,SchoolName,ExpireYear");
    names += columns("StageType,SchoolType,PlaceType,Shift,SchoolModel");
    names += QString::fromLatin1(sexColumn);
    names += QStringLiteral("RegionCode");
    DemoRowWriter schools(c, QStringLiteral("schools"), names);

    const QString prefix = niro       ? stored("دبیرستان ")
        : family == Family::Rahnamaee ? stored("مدرسه راهنمایی ")
                                      : stored("دبستان ");
    const int stage = niro ? 3 : family == Family::Rahnamaee ? 2 : 1;
    // Starts with the school's own code, so that the draws below cannot give it to another school.
    std::set<int> codes { schoolCode };
    QList<int> others;
    // The school's own row takes the first region, so regionCodes must not be empty.
    schools.insert(schoolCode, prefix + PersianNames::toArabicLetters(PersianNames::schoolName(random)), 0,
        stage, 1, 1, 1, 1, schoolSex, regionCodes.first());
    for (int i = 0; i < 19; ++i) {
        // Most codes lie on the same side of 10000 as the school's own. The positions 5, 11 and 17
        // are on the other side: 12345 gets 16 large codes and 3 small ones.
        const bool large = (schoolCode > 10000) != (i % 6 == 5);
        int code = 0;
        // insert() reports false for a code already taken, which draws again until the code is
        // new.
        do {
            code = large ? random.between(10001, 99999) : random.between(100, 10000);
        } while (!codes.insert(code).second);
        others.append(code);
        schools.insert(code, prefix + PersianNames::toArabicLetters(PersianNames::schoolName(random)),
            random.chance(10) ? 95 : 0, stage, random.between(1, 3), random.between(1, 2),
            random.between(1, 2), random.between(1, 4), random.between(1, 2), random.pick(regionCodes));
    }
    // The row count is dropped here; write() adds the length of the returned list and 1 for the
    // school itself.
    schools.finish();
    return others;
}

// Course groups of the school and one other school: every upper secondary
// course in the previous year's first period, a third of them in the current
// period.
std::int64_t writeCourseGroups(const DemoDatabase &c, int schoolCode, int otherSchool, DemoRandom &random)
{
    DemoRowWriter groups(c, QStringLiteral("CourseGroups"),
        columns("SchoolCode,TimeYear,TimeDore,CourseCode,GroupCode,TeacherName,Capacity,MajorCode"));
    QList<MajorCourse> offered;
    for (const MajorCourse &mc : niroMajorCourses()) {
        // Three majors are offered, with 18, 8 and 12 courses, 38 in all. That makes 114 groups
        // for the previous year and 13 for the current period.
        if (mc.major == 1 || mc.major == 6 || mc.major == 20)
            offered.append(mc);
    }
    const int year = DemoReference::currentYear();
    const int period = DemoReference::currentPeriod();
    for (int i = 0; i < offered.size(); ++i) {
        const MajorCourse &mc = offered.at(i);
        // Draws a new name on each call, so the groups of one course do not share a teacher by
        // design.
        auto teacher = [&random] {
            return PersianNames::toArabicLetters(
                PersianNames::boyName(random) + QLatin1Char(' ') + PersianNames::lastName(random));
        };
        for (int group = 1; group <= 2; ++group)
            groups.insert(
                schoolCode, year - 1, period, mc.course, group, teacher(), random.between(25, 40), mc.major);
        groups.insert(
            otherSchool, year - 1, period, mc.course, 1, teacher(), random.between(25, 40), mc.major);
        // Positions 0, 3, 6 and so on, for the school itself and not for the other one.
        if (i % 3 == 0)
            groups.insert(
                schoolCode, year, period, mc.course, 1, teacher(), random.between(25, 40), mc.major);
    }
    return groups.finish();
}

} // namespace

const QList<int> &DemoReference::years()
{
    // Two-digit years in ascending order; write() puts 13 in front of them when it makes full
    // dates.
    static const QList<int> list { 93, 94, 95, 96 };
    return list;
}

const QList<int> &DemoReference::periods()
{
    static const QList<int> list { 1, 2, 4 };
    return list;
}

QList<int> DemoReference::coursesOfGrade(Family family, int grade)
{
    // Niro grades may also be given as 10, 11 and 12, which become the 1, 2 and 3 of the course
    // list. A grade that no course has gives an empty result.
    if (family == Family::Niro && grade >= 10)
        grade -= 9;
    // The lists are built on the first call and kept, as they do not depend on the arguments.
    static const QList<Course> niro = niroCourses();
    static const QList<Course> rahnamaee = lowerCourses(Family::Rahnamaee);
    static const QList<Course> tosifi = lowerCourses(Family::Tosifi);
    const QList<Course> &all = family == Family::Niro ? niro
        : family == Family::Rahnamaee                 ? rahnamaee
                                                      : tosifi;
    QList<int> result;
    for (const Course &course : all) {
        if (course.grade == grade)
            result.append(course.code);
    }
    return result;
}

std::int64_t DemoReference::write(
    const DemoDatabase &c, Family family, int schoolCode, int schoolSex, DemoRandom &random)
{
    std::int64_t rows = 0;

    DemoRowWriter ostans(c, QStringLiteral("Ostans"), columns("OstanCode,Name"));
    DemoRowWriter regions(c, QStringLiteral("Regions"), columns("RegionCode,Name,OstanCode"));
    QList<int> regionCodes;
    for (int p = 0; p < PersianNames::provinces().size(); ++p) {
        ostans.insert(p + 1, PersianNames::toArabicLetters(PersianNames::provinces().at(p)));
        // All provinces are written, but only the first ten get regions, three each: province 1
        // has 101 to 103, province 10 has 1001 to 1003.
        if (p >= 10)
            continue;
        for (int r = 1; r <= 3; ++r) {
            const int code = (p + 1) * 100 + r;
            regions.insert(code,
                PersianNames::toArabicLetters(
                    QStringLiteral("ناحیه %1 ").arg(r) + PersianNames::cities().at(p)),
                p + 1);
            regionCodes.append(code);
        }
    }
    rows += ostans.finish() + regions.finish();
    // Comes after the regions because each school row needs one of their codes.
    const QList<int> otherSchools = writeSchools(c, family, schoolCode, schoolSex, random, regionCodes);
    rows += otherSchools.size() + 1;

    DemoRowWriter times(c, QStringLiteral("times"), columns("timeyear,timedore,StartDate,EndDate,Title"));
    for (int year : years()) {
        for (int period : periods()) {
            // Month and day of the start as one number, 701 being day 1 of month 7. Year 95,
            // period 1 runs from 13950701 to 13960331; the three periods of a year share the same
            // end.
            const int start = period == 1 ? 701 : period == 2 ? 401 : 1001;
            times.insert(year, period, 13000000 + year * 10000 + start, 13000000 + (year + 1) * 10000 + 331,
                stored("سال تحصیلی ") + QStringLiteral("%1-%2").arg(year).arg(year + 1));
        }
    }
    rows += times.finish();

    // The companion has no status table and no course groups, so it leaves before they are
    // written.
    if (family == Family::Companion)
        return rows + writeFlatCatalog(c);

    // The current period is the latest one marked as started.
    const bool rahnamaee = family == Family::Rahnamaee;
    DemoRowWriter status(c, rahnamaee ? QStringLiteral("Statuse") : QStringLiteral("Status"),
        columns(rahnamaee ? "timeyear,timedore,State" : "timeyear,timedore,StartYear"));
    for (int year : years()) {
        for (int period : periods()) {
            // Year and period make one number that sorts by time: 95 with period 4 is 954, below
            // 961 for 96 with period 1. This works while periods have one digit.
            const bool started = year * 10 + period <= currentYear() * 10 + currentPeriod();
            status.insert(year, period, started ? 1 : 0);
        }
    }
    rows += status.finish();
    // The first of the other schools becomes the second school in the course groups.
    if (family == Family::Niro)
        return rows + writeNiroCatalog(c) + writeCourseGroups(c, schoolCode, otherSchools.first(), random);
    return rows + writeLowerCatalog(c, family);
}

} // namespace sabt
