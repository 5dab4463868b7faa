/*
 * Makes the rows of one demo school database and hands them to table writers. The codes of all
 * students are drawn first and sorted; then each student gets a career, from which the birth date,
 * the state and the enrolments follow. CodeBook keeps the codes apart, and StudentTables holds the
 * writers that suit the school's family. All draws come from the one DemoRandom passed in, so
 * adding, dropping or moving a draw changes the data that comes after it. finish() has to follow
 * the last insert, as it sends the rows still held.
 */
#include "DemoStudents.h"

#include "DemoPhotos.h"
#include "DemoReference.h"
#include "DemoRowWriter.h"
#include "schooldb/NationalCode.h"
#include "PersianNames.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

namespace sabt {

namespace {

// Splits at each comma and trims nothing, so the lists below have no spaces: one would become part
// of a column name.
QStringList columns(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(','));
}

// Student codes and national codes, unique as numbers across both, so that no
// national code is the code of another student; a few national codes are
// handed out twice on purpose.
class CodeBook {
public:
    explicit CodeBook(DemoRandom &random)
        : m_random(random)
    { }

    // Draws nine digits until complete() makes a valid code of them whose number is new. With
    // leadingZeros the nine start with 00; without it the first digit is 1 to 9, so the number
    // keeps every digit of the text and can serve as a student code.
    QString newNationalCode(bool leadingZeros)
    {
        for (;;) {
            QString nine = leadingZeros ? QStringLiteral("00") + digits(7)
                                        : QString::number(m_random.between(1, 9)) + digits(8);
            const QString code = NationalCode::complete(nine);
            // Codes are compared as numbers, as student codes are: a text starting with 00 is held
            // without its zeros. insert() runs only for a valid code, so a rejected one leaves no
            // trace.
            if (NationalCode::isValid(code) && m_used.insert(code.toLongLong()).second) {
                m_shareable.push_back(code);
                return code;
            }
        }
    }

    // Nine digits, the first never 0. The set also holds the national codes, so a number taken by
    // either kind is drawn again.
    std::int64_t newStudentCode()
    {
        for (;;) {
            const std::int64_t code = m_random.between64(100000000, 999999999);
            if (m_used.insert(code).second)
                return code;
        }
    }

    // A national code already given to one student, taken out of the pool so
    // that no code is shared by more than two.
    std::optional<QString> shareOne()
    {
        if (m_shareable.empty())
            return std::nullopt;
        // The last code moves into the gap and the end is dropped, which avoids shifting the rest.
        // The order of the pool does not matter, because the pick is random.
        const size_t i = static_cast<size_t>(m_random.below(static_cast<int>(m_shareable.size())));
        QString code = m_shareable[i];
        m_shareable[i] = m_shareable.back();
        m_shareable.pop_back();
        return code;
    }

private:
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QLatin1Char(char('0' + m_random.below(10)));
        return text;
    }

    // Held by reference: the generator must outlive the book, and draws made here advance the
    // caller's sequence.
    DemoRandom &m_random;
    // Nothing is ever taken out, so a code that has been shared still counts as used.
    std::unordered_set<std::int64_t> m_used;
    std::vector<QString> m_shareable;
};

struct Enrolment {
    int year;
    int period;
    int grade;
    // Empty in about one of a hundred Niro enrolments.
    std::optional<int> major;
};

// Enrolments are in order of year, with period 1 before 2, so the first gives the starting grade
// and the last the latest one. The state belongs to the whole career: it stays 1 until the student
// finishes or leaves. graduated is set for Niro only.
struct Career {
    QList<Enrolment> enrolments;
    int entranceYear = 0;
    int state = 1;
    bool graduated = false;
};

// Called only for grade 5, which plan() gives to no track above 4. The default therefore serves
// track 3, which gets 23 in about one of ten cases and 22 otherwise.
int preUniversityMajor(int track, DemoRandom &random)
{
    switch (track) {
    case 1:
        return 20;
    case 2:
        return 21;
    case 4:
        return 24;
    default:
        return random.chance(10) ? 23 : 22;
    }
}

// The years and periods a student was enrolled in, from the entrance year up
// to the current one unless the student left or finished.
Career plan(Family family, DemoRandom &random)
{
    Career career;
    const QList<int> &years = DemoReference::years();
    const int current = DemoReference::currentYear();
    career.entranceYear = random.pick(years);
    const bool niro = family == Family::Niro;
    const bool adult = niro && random.chance(5);
    // Repeated entries are weights: tracks 1 and 2 have three chances in eleven each, 3 has two,
    // and 4, 31 and 32 have one each.
    const int track = random.pick(QList<int> { 1, 1, 1, 2, 2, 2, 3, 3, 4, 31, 32 });

    QList<int> grades;
    int skip = 0;
    if (niro) {
        // Adults repeat grade 4 for up to four years. Other entrants up to 94 get grades 1 to 3,
        // then 5 unless the track is 31 or 32; later ones get 10 to 12.
        if (adult)
            grades = { 4, 4, 4, 4 };
        else if (career.entranceYear <= 94)
            grades = track >= 31 ? QList<int> { 1, 2, 3 } : QList<int> { 1, 2, 3, 5 };
        else
            grades = { 10, 11, 12 };
        // A fifth of the other entrants of 93 start at the second entry, grade 2, and so finish a
        // year sooner.
        skip = !adult && career.entranceYear == 93 && random.chance(20) ? 1 : 0;
    } else {
        // Grades spread evenly over the current year; a tenth of the students
        // finished school a year or two ago.
        grades = family == Family::Rahnamaee ? QList<int> { 1, 2, 3 } : QList<int> { 1, 2, 3, 4, 5, 6 };
        const int size = static_cast<int>(grades.size());
        // The place in grades reached in the current year; size or size + 1 means already
        // finished.
        const int nowIndex = random.chance(10) ? size + random.below(2) : random.below(size);
        // The clamp keeps skip between 0 and size - 1, so the entrance year has a grade. With six
        // grades, nowIndex 4 and entrance two years ago, skip is 2: the rows show grades 3, 4 and
        // 5, the last in the current year.
        career.entranceYear
            = std::clamp(career.entranceYear, current - nowIndex, current - nowIndex + size - 1);
        skip = nowIndex - (current - career.entranceYear);
    }
    const int y0 = career.entranceYear;
    // 0 equals no year, so such a student does not leave. A leave year after the last grade has no
    // effect either, because finishing ends the loop first.
    const int leaveYear = random.chance(8) ? random.between(y0, current) : 0;

    for (int year = y0; year <= current; ++year) {
        const int index = year - y0 + skip;
        // Tested before an enrolment is added: finishing shows in the year after the last grade,
        // and that year gets no row. A student now in the last grade is therefore not finished
        // yet.
        if (index >= grades.size()) {
            career.graduated = niro;
            career.state = niro ? random.pick(QList<int> { 8, 8, 8, 9, 11, 12, 13 }) : 2;
            break;
        }
        const int grade = grades.at(index);
        std::optional<int> major;
        if (niro) {
            major = grade == 1 ? 6 : grade == 5 ? preUniversityMajor(track, random) : track;
            if (random.chance(1))
                major.reset();
        } else {
            major = family == Family::Rahnamaee ? (year <= 94 ? 3 : 5) : 1;
        }
        career.enrolments.append({ year, adult ? 4 : 1, grade, major });
        // Period 2 is added only for years before the current one, and not for adults, whose
        // single row a year has period 4.
        if (!adult && year < current && random.chance(niro ? 10 : 3))
            career.enrolments.append({ year, 2, grade, major });
        if (year == leaveYear) {
            const QList<int> left
                = niro ? QList<int> { 2, 2, 3, 4, 5, 10 } : QList<int> { 2, 2, 3, 5, 6, 7, 9 };
            career.state = random.pick(left);
            break;
        }
    }
    return career;
}

// The age follows from the first grade, and the birth year may lie one year further back. The
// family is tested before the grade, because grade 4 marks an adult only in Niro; in Tosifi it
// means age 10. Entering Niro in 93 at grade 2 gives age 16, so year 77 or 76, and month 3, day 15
// of 77 becomes 770315.
int birthDate(Family family, const Career &career, DemoRandom &random)
{
    const int firstGrade = career.enrolments.isEmpty() ? 1 : career.enrolments.first().grade;
    int age = 15;
    if (family == Family::Rahnamaee)
        age = 12 + firstGrade - 1;
    else if (family == Family::Tosifi)
        age = 6 + firstGrade;
    else if (firstGrade == 4)
        age = random.between(18, 30);
    else
        age = 15 + (firstGrade >= 10 ? firstGrade - 10 : firstGrade == 5 ? 3 : firstGrade - 1);
    const int year = career.entranceYear - age - random.between(0, 1);
    const int month = random.between(1, 12);
    // Months 1 to 6 have 31 days and 7 to 11 have 30, as in the Persian calendar. Month 12 stops
    // at 29, so the day exists in leap and common years alike.
    const int day = random.between(1, month <= 6 ? 31 : month < 12 ? 30 : 29);
    return year * 10000 + month * 100 + day;
}

// Each number is padded to 16 hex digits; without the zeros a small one would shift the cuts into
// 8-4-4-4-12.
QString guid(DemoRandom &random)
{
    const QString hex = QStringLiteral("%1%2")
                            .arg(random.next(), 16, 16, QLatin1Char('0'))
                            .arg(random.next(), 16, 16, QLatin1Char('0'))
                            .toUpper();
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
        + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// Quarter steps up to 20: low 8 draws from 32 to 80, giving 8.0, 8.25 and so on to 20.0.
double score(DemoRandom &random, int low)
{
    return random.between(low * 4, 80) / 4.0;
}

int seri(DemoRandom &random)
{
    const int r = random.below(100);
    if (r < 85)
        return random.between(1, 32);
    if (r < 95)
        return random.between(33, 41);
    return r < 99 ? 42 : 43;
}

// Text rather than a number, so that leading zeros and the exact length stay.
QString digitsText(DemoRandom &random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QLatin1Char(char('0' + random.below(10)));
    return text;
}

// The writers of one school database's student tables.
class StudentTables {
public:
    // Only the writers of the family's own tables are made. The others stay empty, and using -> on
    // an empty optional is undefined, so callers test the family first. Each column list fixes the
    // order of the values in the matching insert().
    StudentTables(const DemoDatabase &c, Family family)
        : m_family(family)
        , m_students(c, QStringLiteral("Students"), studentColumns(family))
        , m_histories(c, QStringLiteral("Histories"),
              columns("StudentCode,Timeyear,TimeDore,MajorCode,Grade,StudentState,StudentType,SchoolCode,"
                      "PeriodEndState,Type"))
    {
        if (family == Family::Niro) {
            m_photos.emplace(c, QStringLiteral("StudentPhotos"), columns("StudentCode,StudentPhoto"));
            m_info.emplace(
                c, QStringLiteral("StudentInfo"), columns("StudentCode,MotherName,FatherJob,Mobile"));
            m_courseScores.emplace(c, QStringLiteral("CourseScores"),
                columns("StudentCode,Timeyear,TimeDore,CourseCode,Score,ScoreState"));
            m_scores.emplace(c, QStringLiteral("Scores"),
                columns("StudentCode,Timeyear,TimeDore,CourseCode,Score,ScoreType"));
            m_karnameh.emplace(c, QStringLiteral("FinalKarnameh"),
                columns("StudentCode,Timeyear,TimeDore,Average,Units,Result"));
            m_guid.emplace(c, QStringLiteral("StudentGuid"), columns("StudentCode,Timeyear,TimeDore,Guid"));
            m_graduates.emplace(c, QStringLiteral("GraduateStudents"),
                columns("StudentCode,Timeyear,TimeDore,MajorCode,GraduateDate,Average"));
            m_tatbigh.emplace(
                c, QStringLiteral("TatbighCourse"), columns("StudentCode,CourseCode,Score,SchoolCode"));
            m_exempt.emplace(c, QStringLiteral("ExemptCourse"), columns("StudentCode,CourseCode,ExemptType"));
        } else {
            m_infos.emplace(c, QStringLiteral("StudentInfos"),
                columns("StudentCode,Address,HomeTelephone,SeriID,RadifID,SerialID,StudentPhoto"));
        }
    }

    // Sends the rows still held; returns the rows written to every table.
    std::int64_t finish()
    {
        std::int64_t n = m_students.finish() + m_histories.finish();
        for (auto *w : { &m_photos, &m_info, &m_courseScores, &m_scores, &m_karnameh, &m_guid, &m_graduates,
                 &m_tatbigh, &m_exempt, &m_infos }) {
            if (*w)
                n += (*w)->finish();
        }
        return n;
    }

    // Static, since the constructor calls it while the members are still being set up. The order
    // must match the values write() passes: 18 shared columns, then 11 for Niro or 5 for the
    // others, with LastMajorCode as a sixth for Rahnamaee.
    static QStringList studentColumns(Family family)
    {
        QStringList names = columns("StudentCode,FirstName,LastName,FatherName,NationalCode,IDno,IssuePlace,"
                                    "BirthPlace,BirthDate,Nationality,Religion,Sex,StudentType,StudentState,"
                                    "SchoolCode,FamilyState,EntranceTimeYear,HashCode");
        if (family == Family::Niro)
            names
                += columns("Address,Telephone,SeriID,RadifID,SerialID,NiroStudentCode,IsTransfered,EditDate,"
                           "GraduateConfirmed,JaheshiRahnamaee,PostCode");
        else
            names += columns("SabtPlaceCode,LastGrade,LastClassRoomCode,LastTimeDore,LastTimeYear");
        if (family == Family::Rahnamaee)
            names += QStringLiteral("LastMajorCode");
        return names;
    }

    Family m_family;
    DemoRowWriter m_students;
    DemoRowWriter m_histories;
    std::optional<DemoRowWriter> m_photos, m_info, m_courseScores, m_scores, m_karnameh, m_guid, m_graduates,
        m_tatbigh, m_exempt, m_infos;
};

// Scores, reports and identifiers of one enrolment of an upper secondary student.
void writePeriodRecords(
    StudentTables &t, std::int64_t code, const Enrolment &e, bool current, DemoRandom &random)
{
    if (!current && random.chance(25)) {
        // Grade 4, the adults' grade, borrows the courses of grade 2. takeAt() removes each picked
        // entry, so it is not picked again, and a short list ends the loop early.
        QList<int> courses = DemoReference::coursesOfGrade(Family::Niro, e.grade == 4 ? 2 : e.grade);
        for (int i = 0; i < 3 && !courses.isEmpty(); ++i) {
            const int course = courses.takeAt(random.below(static_cast<int>(courses.size())));
            const double value = score(random, 0);
            t.m_courseScores->insert(code, e.year, e.period, course, value, value >= 10 ? 1 : 2);
            t.m_scores->insert(code, e.year, e.period, course, value, 1);
        }
    }
    if (!current && random.chance(50)) {
        const double average = score(random, 8);
        t.m_karnameh->insert(code, e.year, e.period, average, random.between(20, 26), average >= 12 ? 1 : 0);
    }
    if (random.chance(30))
        t.m_guid->insert(code, e.year, e.period, guid(random));
}

void writeCourseRows(StudentTables &t, std::int64_t code, int schoolCode, DemoRandom &random)
{
    // Both course lists are built on the first call and kept for later students and schools.
    static const QList<int> regular = [] {
        QList<int> all;
        for (int grade : { 1, 2, 3 })
            all += DemoReference::coursesOfGrade(Family::Niro, grade);
        return all;
    }();
    static const QList<int> preUniversity = DemoReference::coursesOfGrade(Family::Niro, 5);
    // The set drops repeats, so the loop runs until count different courses are in it. The two
    // lists together must hold at least that many, or it would not end.
    auto pickCourses = [&random](int count) {
        std::set<int> chosen;
        while (static_cast<int>(chosen.size()) < count)
            chosen.insert(random.chance(50) ? random.pick(preUniversity) : random.pick(regular));
        return chosen;
    };
    if (random.chance(6)) {
        for (int course : pickCourses(random.between(1, 3)))
            t.m_tatbigh->insert(code, course, score(random, 10), schoolCode + 1);
    }
    if (random.chance(3)) {
        for (int course : pickCourses(random.between(1, 2)))
            t.m_exempt->insert(code, course, random.between(1, 3));
    }
}

} // namespace

DemoStudents::Result DemoStudents::write(
    const DemoDatabase &database, const DemoSchool &school, int count, DemoRandom &random, DemoPhotos &photos)
{
    const Family family = school.family;
    const bool niro = family == Family::Niro;
    // Year and period in one number: year 98 and period 2 give 982, so one comparison finds the
    // running period.
    const int currentKey = DemoReference::currentYear() * 10 + DemoReference::currentPeriod();
    StudentTables tables(database, family);
    CodeBook book(random);
    int photoBudget = 40;
    Result result;
    result.codes.reserve(static_cast<size_t>(count));

    // Codes first: a fifth of the students go by their national code, most
    // have a national code of their own, some none, a few share one. The rows
    // are then written in code order, which keeps the inserts sequential.
    std::vector<std::pair<std::int64_t, std::optional<QString>>> identities;
    identities.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Below 20 the national code doubles as the student code, hence no leading zeros there.
        // From 20 to 89 the student has both, from 90 to 96 no national code, and from 97 one
        // handed out earlier in this loop, or none if the pool is empty.
        const int kind = random.below(100);
        if (kind < 20) {
            const QString national = book.newNationalCode(false);
            identities.emplace_back(national.toLongLong(), national);
        } else {
            const std::int64_t code = book.newStudentCode();
            if (kind < 90)
                identities.emplace_back(code, book.newNationalCode(random.chance(10)));
            else
                identities.emplace_back(code, kind >= 97 ? book.shareOne() : std::nullopt);
        }
    }
    std::sort(
        identities.begin(), identities.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    for (const auto &[code, national] : identities) {
        result.codes.push_back(code);

        const int sex = school.sex ? school.sex : random.between(1, 2);
        // Drawn once per student, so that all texts of one student use the same letters.
        const bool arabic = random.chance(70);
        auto typed
            = [arabic](const QString &text) { return arabic ? PersianNames::toArabicLetters(text) : text; };
        const QString firstName
            = typed(sex == 1 ? PersianNames::boyName(random) : PersianNames::girlName(random));
        const QString lastName = typed(PersianNames::lastName(random));
        const QString fatherName = typed(PersianNames::boyName(random));
        const QString birthPlace
            = typed(random.chance(70) ? school.city : random.pick(PersianNames::cities()));
        const QString issuePlace
            = random.chance(80) ? birthPlace : typed(random.pick(PersianNames::cities()));
        const QString idno
            = national && random.chance(60) ? *national : QString::number(random.between(1, 999999));
        // 95 percent get 0, about 4 percent (four fifths of the rest) get 1, and about 1 percent
        // one of the listed values.
        const int nationality = random.chance(95) ? 0
            : random.chance(80)                   ? 1
                                                  : random.pick(QList<int> { 2, 3, 4, 5, 7 });
        const int religion = random.chance(97) ? 1 : random.between(2, 4);
        const int studentType
            = niro ? (random.chance(90) ? 1 : random.between(2, 5)) : (random.chance(95) ? 0 : 1);

        Career career = plan(family, random);
        const int born = birthDate(family, career, random);
        // The fallback stands in for a career without enrolments, where last() would have nothing
        // to return.
        const Enrolment last = career.enrolments.isEmpty()
            ? Enrolment { career.entranceYear, 1, 1, std::nullopt }
            : career.enrolments.last();

        if (niro) {
            tables.m_students.insert(code, firstName, lastName, fatherName, national, idno, issuePlace,
                birthPlace, born, nationality, religion, sex, studentType, career.state, school.schoolCode, 0,
                career.entranceYear, 0, typed(PersianNames::address(random, school.city)),
                QStringLiteral("0") + digitsText(random, 10), seri(random),
                QString::number(random.between(10, 99)), digitsText(random, 6),
                random.chance(20) ? std::optional<std::int64_t>(random.between64(10000000, 99999999))
                                  : std::nullopt,
                random.chance(10) ? 1 : 0, 0, career.state == 9 ? 1 : 0, 0,
                random.chance(70) ? std::optional<QString>(digitsText(random, 10)) : std::nullopt);
        } else if (family == Family::Rahnamaee) {
            tables.m_students.insert(code, firstName, lastName, fatherName, national, idno, issuePlace,
                birthPlace, born, nationality, religion, sex, studentType, career.state, school.schoolCode, 0,
                career.entranceYear, 0, 0, last.grade, random.between(1, 6), last.period, last.year,
                last.major);
        } else {
            tables.m_students.insert(code, firstName, lastName, fatherName, national, idno, issuePlace,
                birthPlace, born, nationality, religion, sex, studentType, career.state, school.schoolCode, 0,
                career.entranceYear, 0, 0, last.grade, random.between(1, 6), last.period, last.year);
        }

        for (int e = 0; e < career.enrolments.size(); ++e) {
            const Enrolment &enrolment = career.enrolments.at(e);
            const bool current = enrolment.year * 10 + enrolment.period == currentKey;
            const bool isLast = e + 1 == career.enrolments.size();
            // Only the newest row carries the career's state; the earlier ones keep 1.
            tables.m_histories.insert(code, enrolment.year, enrolment.period, enrolment.major,
                enrolment.grade, isLast ? career.state : 1, studentType, school.schoolCode, current ? 0 : 1,
                current ? random.between(0, 1) : 1);
            if (niro)
                writePeriodRecords(tables, code, enrolment, current, random);
        }

        // The budget is tested first: after 40 photos in this database, neither the draw nor
        // portrait() runs any more.
        const bool withPhoto = photoBudget > 0 && random.chance(2);
        const QByteArray photo = withPhoto ? photos.portrait(160, 190, random) : QByteArray();
        photoBudget -= withPhoto ? 1 : 0;
        if (niro) {
            // The date is the first day of month 4 in the year after the last enrolment: year 96
            // gives 13000000 + 970000 + 401 = 13970401.
            if (career.graduated)
                tables.m_graduates->insert(code, last.year, last.period, last.major,
                    13000000 + (last.year + 1) * 10000 + 401, score(random, 12));
            writeCourseRows(tables, code, school.schoolCode, random);
            if (random.chance(40))
                tables.m_info->insert(code, typed(PersianNames::girlName(random)),
                    typed(PersianNames::job(random)), QStringLiteral("09") + digitsText(random, 9));
            if (withPhoto)
                tables.m_photos->insert(code, photo);
        } else if (withPhoto || random.chance(90)) {
            // Here the photo is a column of this row, not a table of its own, so a student with a
            // photo always gets the row.
            tables.m_infos->insert(code, typed(PersianNames::address(random, school.city)),
                QStringLiteral("0") + digitsText(random, 10), seri(random),
                QString::number(random.between(10, 99)), digitsText(random, 6),
                withPhoto ? std::optional<QByteArray>(photo) : std::nullopt);
        }
    }
    result.rows = tables.finish();
    return result;
}

} // namespace sabt
