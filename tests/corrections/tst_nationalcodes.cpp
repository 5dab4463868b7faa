/*
 * Runs the conversion of student codes to national codes against small schools, on each database
 * provider the fixture offers, and compares the tables and the returned record with expected text.
 * Helpers fill a school with students and enrolments, first the rows, then one conversion for year
 * 95, period 1. The tests check which students are listed, what a run moves and deletes, how it
 * stops on a bad code, a database error or a cancel, and that a preview leaves the tables as they
 * were. The last ones compare a run that works in sets with merging the same list one student at a
 * time. The list has no fixed order, so expected values either hold for every order or are worked
 * out from the list itself.
 */
#include "support/TestRegistry.h"

#include "corrections/CodeMerge.h"
#include "corrections/NationalCodeConversion.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"

#include <QTest>
#include <algorithm>
#include <map>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// The text NULL stands for an SQL null in the national code; other text is bound as it is. Without
// a first name the student gets one that contains the code, so tests that look for a name in an
// error pass their own.
void addStudent(SchoolFixture &school, qint64 code, const QString &national, const QString &first = QString())
{
    auto q = school.connection().prepare(QStringLiteral(
        "INSERT INTO dbo.Students (StudentCode, FirstName, LastName, NationalCode) VALUES (?, ?, ?, ?)"));
    q->bindInt64(1, code);
    q->bindText(2, first.isEmpty() ? QStringLiteral("دانش آموز %1").arg(code) : first);
    q->bindText(3, QStringLiteral("کیانی"));
    if (national == QLatin1String("NULL"))
        q->bindNull(4);
    else
        q->bindText(4, national);
    q->exec();
}

// Year 95 with period 1 is the period the conversion works on; rows with another year or period
// are there to show what else moves, or that they alone don't get a student listed.
void enrol(SchoolFixture &school, qint64 code, int year, int period, int grade = 1)
{
    auto q = school.connection().prepare(QStringLiteral(
        "INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES (?, ?, ?, ?)"));
    // qint64 is long long, which is a type of its own where std::int64_t is long, so the cast
    // settles which 64-bit type bindAll receives.
    q->bindAll(std::int64_t(code), year, period, grade);
    q->exec();
}

// Histories without its primary key: a student can stand twice in a period.
void historiesWithoutKey(SchoolFixture &school)
{
    // The drop takes the rows with it, so this must run before the first enrolment of the school.
    // The new table has just the four columns that enrol fills.
    school.exec(QStringLiteral("DROP TABLE dbo.Histories"));
    school.exec(QStringLiteral(
        "CREATE TABLE dbo.Histories (StudentCode bigint, Timeyear int, TimeDore int, Grade int)"));
}

// Gives the pairs as sorted text, such as 7>555, so that they compare without regard to the list's
// order. Duplicates stay: a student listed twice appears twice.
QStringList pairsOf(const std::vector<ConversionPair> &pairs)
{
    QStringList list;
    for (const ConversionPair &pair : pairs)
        list << pair.studentCode + QLatin1Char('>') + pair.nationalCode;
    list.sort();
    return list;
}

const QString studentsQuery = QStringLiteral("SELECT StudentCode FROM dbo.Students ORDER BY StudentCode");
// TimeDore is not part of the order, so the expected text is fixed only while no two rows agree in
// code, year and grade. In the results, columns are joined by a bar and rows by a semicolon.
const QString historiesQuery = QStringLiteral(
    "SELECT StudentCode, Timeyear, TimeDore, Grade FROM dbo.Histories ORDER BY StudentCode, Timeyear, Grade");

// The cases of the list and of a whole run, each a school of a few students.
enum class Case {
    // Student 7 has rows in two years and both must move; student 8 is enrolled only in period 2
    // and keeps its code.
    Differs,
    // Codes compare as numbers: 12345679 already equals 0012345679 and is not listed, while 7
    // becomes 12345678.
    LeadingZeros,
    // A null national code leaves the student out of the list, unlike an empty one, which is
    // listed and then stops the run.
    NullNationalCode,
    // Year 95 in period 2 and year 94 in period 1 each match only half of the current period, so
    // neither row gets the student listed.
    OtherPeriodOnly,
    // One pair for each Histories row of the period: the student is listed twice but can be
    // converted once.
    TwoHistoriesRows,
    // Listed like a usable code; it is the conversion that fails on it.
    NoNumber,
    EmptyNationalCode,
    // Whichever student comes second finds 555 taken, and collides in Students and in the
    // Histories row for year 95.
    SharedNationalCode,
    // Student 7 moves onto the code of student 8. Student 8 has its own code as national code, so
    // only 7 is listed.
    NationalCodeOfAnother,
};

// The Histories table is created anew in one case, so build is called on a fresh school, and
// further students are added after it.
void build(SchoolFixture &school, Case c)
{
    switch (c) {
    case Case::Differs:
        addStudent(school, 7, QStringLiteral("4012345678"));
        enrol(school, 7, 95, 1);
        enrol(school, 7, 94, 1);
        addStudent(school, 8, QStringLiteral("4099999999"));
        enrol(school, 8, 95, 2);
        break;
    case Case::LeadingZeros:
        addStudent(school, 7, QStringLiteral("0012345678"));
        enrol(school, 7, 95, 1);
        addStudent(school, 12345679, QStringLiteral("0012345679"));
        enrol(school, 12345679, 95, 1);
        break;
    case Case::NullNationalCode:
        addStudent(school, 7, QStringLiteral("NULL"));
        enrol(school, 7, 95, 1);
        break;
    case Case::OtherPeriodOnly:
        addStudent(school, 7, QStringLiteral("4012345678"));
        enrol(school, 7, 95, 2);
        enrol(school, 7, 94, 1);
        break;
    case Case::TwoHistoriesRows:
        historiesWithoutKey(school);
        addStudent(school, 7, QStringLiteral("4012345678"));
        // These two rows share student, year and period, which the primary key would refuse; the
        // grades 1 and 2 tell them apart.
        enrol(school, 7, 95, 1, 1);
        enrol(school, 7, 95, 1, 2);
        break;
    case Case::NoNumber:
        addStudent(school, 7, QStringLiteral("12a45"), QStringLiteral("مریم"));
        enrol(school, 7, 95, 1);
        break;
    case Case::EmptyNationalCode:
        addStudent(school, 7, QString(), QStringLiteral("مریم"));
        enrol(school, 7, 95, 1);
        break;
    case Case::SharedNationalCode:
        addStudent(school, 7, QStringLiteral("555"));
        // The grade marks whose row it was: 1 for student 7, 2 for student 8. Four rows go in and
        // three remain, since both students have one for year 95.
        enrol(school, 7, 95, 1, 1);
        enrol(school, 7, 94, 1, 1);
        addStudent(school, 8, QStringLiteral("555"));
        enrol(school, 8, 95, 1, 2);
        enrol(school, 8, 93, 1, 2);
        break;
    case Case::NationalCodeOfAnother:
        addStudent(school, 7, QStringLiteral("8"));
        enrol(school, 7, 95, 1, 1);
        enrol(school, 7, 94, 1, 1);
        addStudent(school, 8, QStringLiteral("8"));
        enrol(school, 8, 95, 1, 2);
        break;
    }
}

// Eleven students of the period whose merges cross: two share a national
// code, national codes that are codes of other listed students (before and
// after them), one that collides with a student of another period. Enough
// for sets of one, two, four and more.
void buildCrossing(SchoolFixture &school)
{
    // The order of merging matters here. If 3 goes to 4 before 4 goes to 104, the rows of 3 travel
    // on to 104; the other way round they end at 4. In the same way 7 goes to the code of 6, and
    // 10 to the code of 1.
    const std::pair<qint64, const char *> students[] = { { 1, "101" }, { 2, "101" }, { 3, "4" }, { 4, "104" },
        { 5, "105" }, { 6, "106" }, { 7, "6" }, { 8, "108" }, { 9, "109" }, { 10, "1" }, { 11, "111" } };
    for (const auto &[code, national] : students) {
        addStudent(school, code, QString::fromLatin1(national));
        // Grades run from 1 to 3 by code, so a surviving row can show which student it came from:
        // 1 and 2 both go to 101 with grades 2 and 3, and only one of their rows for year 95 can
        // stay.
        enrol(school, code, 95, 1, int(code % 3) + 1);
        if (code % 2 == 0)
            enrol(school, code, 94, 1, int(code % 3) + 1);
    }
    // Student 105 is not listed, having its own code as national code and no row in the current
    // period. When 5 moves to 105 the Students rows collide, while the Histories rows, for years
    // 95 and 94, do not.
    addStudent(school, 105, QStringLiteral("105"));
    enrol(school, 105, 94, 1);
}

// Every row of every table with a student code, in order.
QStringList schoolRows(SchoolFixture &school)
{
    QStringList rows;
    for (const QString &table : { QStringLiteral("Students"), QStringLiteral("Histories") }) {
        // The query has no ORDER BY, so the lines are sorted as text below; otherwise two equal
        // schools could differ by the order in which the server returns rows.
        QStringList lines
            = school.value(QStringLiteral("SELECT * FROM dbo.%1").arg(table)).split(QLatin1Char(';'));
        lines.sort();
        rows << table + QLatin1Char(':') + lines.join(QLatin1Char(';'));
    }
    return rows;
}

} // namespace

// Lets Case be a column type of the test data. The macro has to stand at global scope and before
// the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Case)

class NationalCodesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the function ending in _data first and then runs the slot of the same name
    // once for each row it added.
    void list_data();
    void list();
    void conversion_data();
    void conversion();
    void codeThatIsNoNumberStops_data();
    void codeThatIsNoNumberStops();
    void failureHalfWayKeepsStudentsBefore_data();
    void failureHalfWayKeepsStudentsBefore();
    void progressAndCancel_data();
    void progressAndCancel();
    void previewChangesNothing_data();
    void previewChangesNothing();
    void setsDoWhatOneAfterAnotherDoes_data();
    void setsDoWhatOneAfterAnotherDoes();
    void failureInsideASetNamesTheStudent_data();
    void failureInsideASetNamesTheStudent();
};

// The rows pass values only for the columns after provider; addRowsPerProvider fills that one
// itself.
void NationalCodesTest::list_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Case>("setup");
    QTest::addColumn<QStringList>("pairs");
    addRowsPerProvider("code differs, only the current period", Case::Differs,
        QStringList { QStringLiteral("7>4012345678") });
    // The pair keeps the national code as stored, zeros included, although the comparison that
    // leaves out 12345679 is by number.
    addRowsPerProvider("leading zeros: equal as numbers", Case::LeadingZeros,
        QStringList { QStringLiteral("7>0012345678") });
    addRowsPerProvider("null national code", Case::NullNationalCode, QStringList {});
    addRowsPerProvider("not enrolled this period", Case::OtherPeriodOnly, QStringList {});
    addRowsPerProvider("two Histories rows in the period", Case::TwoHistoriesRows,
        QStringList { QStringLiteral("7>4012345678"), QStringLiteral("7>4012345678") });
    addRowsPerProvider(
        "national code that is no number", Case::NoNumber, QStringList { QStringLiteral("7>12a45") });
    addRowsPerProvider("empty national code", Case::EmptyNationalCode, QStringList { QStringLiteral("7>") });
    addRowsPerProvider("two students with one national code", Case::SharedNationalCode,
        QStringList { QStringLiteral("7>555"), QStringLiteral("8>555") });
    addRowsPerProvider("the national code of another student", Case::NationalCodeOfAnother,
        QStringList { QStringLiteral("7>8") });
}

void NationalCodesTest::list()
{
    QFETCH(QString, provider);
    QFETCH(Case, setup);
    QFETCH(QStringList, pairs);
    SchoolFixture school(1, provider);
    build(school, setup);
    QCOMPARE(pairsOf(listConversions(school.connection(), school.context())), pairs);
}

// Expected counts and table contents of a complete run. The cases whose national code is no number
// are left to codeThatIsNoNumberStops, since they end in an error.
void NationalCodesTest::conversion_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Case>("setup");
    // Counts the pairs of the list, not students, so a student with two Histories rows in the
    // period counts twice.
    QTest::addColumn<int>("total");
    // Students whose rows moved: one listed twice is converted once.
    QTest::addColumn<int>("converted");
    QTest::addColumn<QString>("students");
    QTest::addColumn<QString>("histories");
    addRowsPerProvider("every table of the student, every period", Case::Differs, 1, 1,
        QStringLiteral("8;4012345678"), QStringLiteral("8|95|2|1;4012345678|94|1|1;4012345678|95|1|1"));
    addRowsPerProvider("leading zeros dropped", Case::LeadingZeros, 1, 1, QStringLiteral("12345678;12345679"),
        QStringLiteral("12345678|95|1|1;12345679|95|1|1"));
    addRowsPerProvider("two Histories rows: the second merge finds nothing", Case::TwoHistoriesRows, 2, 1,
        QStringLiteral("4012345678"), QStringLiteral("4012345678|95|1|1;4012345678|95|1|2"));
    // The list has no order: which of the two keeps its row depends on it.
    addRowsPerProvider("two students with one national code", Case::SharedNationalCode, 2, 2,
        QStringLiteral("555"), QString());
    // On a collision the row already at the target code stays: the row of 8 for year 95 keeps
    // grade 2, the row of 7 for that year is deleted, and the row of 7 for year 94 moves.
    addRowsPerProvider("the national code of another student", Case::NationalCodeOfAnother, 1, 1,
        QStringLiteral("8"), QStringLiteral("8|94|1|1;8|95|1|2"));
    addRowsPerProvider("nothing to convert", Case::OtherPeriodOnly, 0, 0, QStringLiteral("7"),
        QStringLiteral("7|94|1|1;7|95|2|1"));
}

void NationalCodesTest::conversion()
{
    QFETCH(QString, provider);
    QFETCH(Case, setup);
    QFETCH(int, total);
    QFETCH(int, converted);
    QFETCH(QString, students);
    QFETCH(QString, histories);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    build(school, setup);

    const ConversionResult result = convertToNationalCodes(school.connection(), school.context(), gate);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.total, total);
    QCOMPARE(result.converted, converted);
    QVERIFY(!result.cancelled);
    QCOMPARE(result.record.operation, QStringLiteral("national-codes"));
    QCOMPARE(result.record.inputs.value(QStringLiteral("year")).toInt(), 95);
    QCOMPARE(result.record.inputs.value(QStringLiteral("period")).toInt(), 1);
    QCOMPARE(school.value(studentsQuery), students);
    // An empty expectation means that the rows depend on the order of the list; that case is
    // checked separately below.
    if (!histories.isEmpty())
        QCOMPARE(school.value(historiesQuery), histories);
    if (setup == Case::SharedNationalCode) {
        const QString h = school.value(historiesQuery);
        // The text stops before the grade of the year 95 row, because that is 1 or 2 depending on
        // which student was merged first.
        QVERIFY2(h.startsWith(QStringLiteral("555|93|1|2;555|94|1|1;555|95|1|")), qPrintable(h));
        // The counts are the same in either order: the first student moves two rows, the second
        // moves one and loses the one for year 95, which makes three moved and one deleted.
        for (const TableChange &change : result.record.tables) {
            if (change.table.compare(QStringLiteral("Histories"), Qt::CaseInsensitive) == 0) {
                QCOMPARE(change.deleted, std::int64_t(1));
                QCOMPARE(change.moved, std::int64_t(3));
            }
        }
    }
    // After a run without errors nothing is left to convert, so a second run would find an empty
    // list. This also holds for the codes with leading zeros, which now equal their national codes
    // as numbers.
    QVERIFY(listConversions(school.connection(), school.context()).empty());
}

void NationalCodesTest::codeThatIsNoNumberStops_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Case>("setup");
    addRowsPerProvider("letters", Case::NoNumber);
    addRowsPerProvider("empty", Case::EmptyNationalCode);
}

// The student is named in the error; the student converted before stays so.
void NationalCodesTest::codeThatIsNoNumberStops()
{
    QFETCH(QString, provider);
    QFETCH(Case, setup);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    build(school, setup);
    // A student with a usable code beside the bad one. Either may come first, so the checks below
    // accept zero or one converted student and derive the rest from that count.
    addStudent(school, 9, QStringLiteral("4012345678"));
    enrol(school, 9, 95, 1);

    const ConversionResult result = convertToNationalCodes(school.connection(), school.context(), gate);
    QCOMPARE(result.total, 2);
    QVERIFY(result.error.contains(QStringLiteral("7")));
    // The name in the error has two spaces between first name and surname, and the match depends
    // on both.
    QVERIFY2(result.error.contains(QStringLiteral("مریم  کیانی")), qPrintable(result.error));
    QCOMPARE(result.record.outcome, ChangeRecord::Outcome::Failed);
    QCOMPARE(result.record.error, result.error);
    QVERIFY(result.converted <= 1);
    // What was committed before the failure is what the log reports, and
    // every committed student's rows went through the gate.
    QCOMPARE(result.record.committed.value(QStringLiteral("converted")).toInt(), result.converted);
    QCOMPARE(gate.parts.empty(), result.converted == 0);
    QCOMPARE(school.value(studentsQuery),
        result.converted == 1 ? QStringLiteral("7;4012345678") : QStringLiteral("7;9"));
    // The failure must also end the transaction of the student it hit, or the connection would go
    // on with it open.
    QVERIFY(!school.connection().db().inTransaction());
}

void NationalCodesTest::failureHalfWayKeepsStudentsBefore_data()
{
    test::addSchoolProviderRows();
}

void NationalCodesTest::failureHalfWayKeepsStudentsBefore()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    build(school, Case::Differs);
    addStudent(school, 9, QStringLiteral("4099999990"), QStringLiteral("مریم"));
    enrol(school, 9, 95, 1);
    // A further table with a StudentCode column takes part in the merge. Only student 9 has a row
    // in it, so student 7 can still be converted when it comes first.
    school.exec(QStringLiteral("CREATE TABLE dbo.ZLate (StudentCode bigint NOT NULL PRIMARY KEY)"));
    school.exec(QStringLiteral("INSERT INTO dbo.ZLate VALUES (9)"));
    // From here on an update of ZLate fails with the text boom that the error is checked for. It
    // is set after the insert and before the run.
    school.failOnUpdate(QStringLiteral("ZLate"));

    const ConversionResult result = convertToNationalCodes(school.connection(), school.context(), gate);
    QCOMPARE(result.total, 2);
    QVERIFY2(result.error.contains(QStringLiteral("boom")), qPrintable(result.error));
    QVERIFY2(result.error.contains(QStringLiteral("9 (مریم  کیانی)")), qPrintable(result.error));
    QVERIFY(result.converted <= 1);
    // Student 9 keeps every row; student 7 is converted when it came first.
    QCOMPARE(school.value(studentsQuery),
        result.converted == 1 ? QStringLiteral("8;9;4012345678") : QStringLiteral("7;8;9"));
    // The failure is in ZLate, yet the Histories row must still be at 9 as well: the merge of one
    // student is committed as a whole or not at all.
    QCOMPARE(
        school.value(QStringLiteral("SELECT StudentCode, Timeyear FROM dbo.Histories WHERE StudentCode = 9")),
        QStringLiteral("9|95"));
    QCOMPARE(school.value(QStringLiteral("SELECT StudentCode FROM dbo.ZLate")), QStringLiteral("9"));
    QVERIFY(!school.connection().db().inTransaction());
}

void NationalCodesTest::progressAndCancel_data()
{
    QTest::addColumn<QString>("provider");
    // The count of finished students at which the callback asks to stop; it is therefore also the
    // number converted by then.
    QTest::addColumn<int>("stopAt"); // -1: never
    QTest::addColumn<QString>("calls");
    addRowsPerProvider("before the first and after every student", -1, QStringLiteral("0/2 1/2 2/2"));
    addRowsPerProvider("cancel after the first student", 1, QStringLiteral("0/2 1/2"));
    addRowsPerProvider("cancel before the first student", 0, QStringLiteral("0/2"));
}

void NationalCodesTest::progressAndCancel()
{
    QFETCH(QString, provider);
    QFETCH(int, stopAt);
    QFETCH(QString, calls);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    addStudent(school, 7, QStringLiteral("4012345678"));
    enrol(school, 7, 95, 1);
    addStudent(school, 8, QStringLiteral("4099999999"));
    enrol(school, 8, 95, 1);

    QStringList seen;
    // The callback is called before any student with 0 done, so returning false there cancels a
    // run that has changed nothing. Of two students the first set takes one and the second the
    // other, so the count goes up by one.
    const ConversionResult result
        = convertToNationalCodes(school.connection(), school.context(), gate, [&](int done, int total) {
              seen << QStringLiteral("%1/%2").arg(done).arg(total);
              return done != stopAt;
          });
    QCOMPARE(seen.join(QLatin1Char(' ')), calls);
    QCOMPARE(result.cancelled, stopAt >= 0);
    const int converted = stopAt >= 0 ? stopAt : 2;
    QCOMPARE(result.converted, converted);
    // A cancel is not an error: what was converted before it stays, and only the cancelled flag
    // tells.
    QVERIFY(result.error.isEmpty());
    // The students start as 7 and 8 and their national codes have ten digits, so codes above 100
    // are the converted ones.
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.Students WHERE StudentCode > 100")),
        QString::number(converted));
}

void NationalCodesTest::previewChangesNothing_data()
{
    test::addSchoolProviderRows();
}

// Each student's preview sees the students before it converted: the second
// of two students with one national code collides with the first.
void NationalCodesTest::previewChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    build(school, Case::SharedNationalCode);
    const QString students = school.value(studentsQuery);
    const QString histories = school.value(historiesQuery);

    // The empty argument leaves out the progress callback, and true asks for a preview.
    const ConversionResult preview
        = convertToNationalCodes(school.connection(), school.context(), gate, {}, true);
    QVERIFY2(preview.error.isEmpty(), qPrintable(preview.error));
    QCOMPARE(preview.converted, 2);
    QCOMPARE(preview.record.outcome, ChangeRecord::Outcome::Previewed);
    QCOMPARE(school.value(studentsQuery), students);
    QCOMPARE(school.value(historiesQuery), histories);
    QVERIFY(!school.connection().db().inTransaction());

    // The real run starts from the same rows, since the preview left them alone, so both records
    // must agree table by table and in the same order.
    const ConversionResult done = convertToNationalCodes(school.connection(), school.context(), gate);
    QCOMPARE(done.record.tables.size(), preview.record.tables.size());
    for (size_t t = 0; t < done.record.tables.size(); ++t) {
        QCOMPARE(preview.record.tables[t].table, done.record.tables[t].table);
        QCOMPARE(preview.record.tables[t].deleted, done.record.tables[t].deleted);
        QCOMPARE(preview.record.tables[t].moved, done.record.tables[t].moved);
    }
    // One Students row moved and one deleted proves that the second student saw the first at 555.
    // Previewed each on its own, both would have moved and none been deleted.
    bool studentsDeleted = false;
    for (const TableChange &change : preview.record.tables)
        studentsDeleted |= change.table.compare(QStringLiteral("Students"), Qt::CaseInsensitive) == 0
            && change.deleted == 1 && change.moved == 1;
    QVERIFY(studentsDeleted);
}

void NationalCodesTest::setsDoWhatOneAfterAnotherDoes_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("plain"); // students after the crossing ones, none sharing a code
    addRowsPerProvider("codes that cross", 0);
    // A set of hundreds of students: on SQL Server its pairs go to the
    // server in several statements.
    addRowsPerProvider("codes that cross, then a long list", 150);
}

// The run merges students in sets; a school where the same list is merged
// one student after another, in the list's order, must end the same.
void NationalCodesTest::setsDoWhatOneAfterAnotherDoes()
{
    QFETCH(QString, provider);
    QFETCH(int, plain);
    SchoolFixture sets(1, provider);
    SchoolFixture oneByOne(1, provider);
    // Both schools get the same rows, so a difference at the end can come only from the way they
    // were merged.
    for (SchoolFixture *school : { &sets, &oneByOne }) {
        buildCrossing(*school);
        // One transaction around the plain students saves a commit for each insert; with 150
        // students that is 300 inserts in each school.
        db::Transaction transaction(school->connection().db());
        for (qint64 code = 1000; code < 1000 + plain; ++code) {
            // Codes 1000 to 1149 go to 5001000 to 5001149, so the plain students meet neither each
            // other nor the crossing ones.
            addStudent(*school, code, QString::number(5000000 + code));
            enrol(*school, code, 95, 1);
        }
        transaction.commit();
    }
    test::RecordingGate gate;

    ChangeRecord expected;
    int merged = 0;
    const std::vector<ConversionPair> pairs = listConversions(oneByOne.connection(), oneByOne.context());
    QCOMPARE(pairsOf(pairs), pairsOf(listConversions(sets.connection(), sets.context())));
    // Read once and used for every merge below, as the merges change rows and not the tables
    // themselves.
    const StudentCodeTables tables = StudentCodeTables::read(oneByOne.connection());
    for (const ConversionPair &pair : pairs) {
        const ChangeRecord one = mergeStudentCodes(oneByOne.connection(), tables,
            StudentCode::fromText(pair.studentCode), StudentCode::fromText(pair.nationalCode), gate);
        // A record without tables means that the merge found nothing to move, and such a pair does
        // not count as converted.
        merged += one.tables.empty() ? 0 : 1;
        // Adds up the single merges into one record, the counterpart of the one that the run in
        // sets returns.
        addRecord(expected, one);
    }

    QStringList calls;
    const ConversionResult result
        = convertToNationalCodes(sets.connection(), sets.context(), gate, [&](int done, int total) {
              calls << QStringLiteral("%1/%2").arg(done).arg(total);
              return true;
          });
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(schoolRows(sets), schoolRows(oneByOne));
    QCOMPARE(result.converted, merged);
    QCOMPARE(result.record.tables.size(), expected.tables.size());
    // Tables are matched by name, so their order in the two records may differ.
    for (const TableChange &change : expected.tables) {
        const auto same = std::find_if(result.record.tables.begin(), result.record.tables.end(),
            [&](const TableChange &c) { return c.table == change.table; });
        QVERIFY(same != result.record.tables.end());
        QCOMPARE(same->deleted, change.deleted);
        QCOMPARE(same->moved, change.moved);
    }
    // Each moved row kept for the undo goes to its own student's national
    // code.
    std::map<qint64, qint64> nationalOf;
    for (const ConversionPair &pair : pairs)
        nationalOf[pair.studentCode.toLongLong()] = pair.nationalCode.toLongLong();
    // Blocks of other kinds than Moved are skipped, as only a moved row has a new code to check.
    for (const TableRows &rows : result.record.before) {
        if (rows.kind != TableRows::Kind::Moved)
            continue;
        qsizetype code = rows.columns.size();
        // Searches from the last column back. On a match the loop stops with code at that column;
        // without one the last test takes it from 0 to -1, which the check below catches.
        while (code-- > 0 && rows.columns[code].compare(rows.codeColumn, Qt::CaseInsensitive) != 0) { }
        QVERIFY(code >= 0);
        QCOMPARE(rows.movedTo.size(), rows.rows.size());
        // One block can hold rows of several students, so the target is looked up for each row by
        // the code it had before the move. A code that is not in the list makes at throw.
        for (size_t r = 0; r < rows.rows.size(); ++r)
            QCOMPARE(rows.movedTo[r], nationalOf.at(rows.rows[r][size_t(code)].toLongLong()));
    }
    // The first set is of one student, each next eight times as large, up
    // to the first student whose codes meet a code of the set.
    const QString total = QString::number(pairs.size());
    QCOMPARE(calls.first(), QStringLiteral("0/") + total);
    QCOMPARE(calls.at(1), QStringLiteral("1/") + total);
    QCOMPARE(calls.last(), total + QLatin1Char('/') + total);
    // One student at a time would give 12 calls for the 11 crossing students, from 0/11 to 11/11,
    // and 162 with the 150 plain ones. Fewer than 12 shows in both rows that students were merged
    // together.
    QVERIFY2(calls.size() < 12, qPrintable(calls.join(QLatin1Char(' '))));
}

void NationalCodesTest::failureInsideASetNamesTheStudent_data()
{
    QTest::addColumn<QString>("provider");
    // Counts from 0, so it is also the number of students that must be converted before the
    // failure.
    QTest::addColumn<int>("failing"); // position in the list
    addRowsPerProvider("the first student, alone in its set", 0);
    addRowsPerProvider("the second of a set of two", 2);
    addRowsPerProvider("inside a set of four", 5);
}

// A set that fails is merged again one student at a time: the student that
// fails is named, and every student before it is converted.
void NationalCodesTest::failureInsideASetNamesTheStudent()
{
    QFETCH(QString, provider);
    QFETCH(int, failing);
    SchoolFixture school(1, provider);
    test::RecordingGate gate;
    // Codes 1 to 7 go to 1001 to 1007 and meet nowhere, so no set is cut short by crossing codes.
    for (qint64 code = 1; code <= 7; ++code) {
        addStudent(school, code, QString::number(1000 + code), QStringLiteral("مریم%1").arg(code));
        enrol(school, code, 95, 1);
    }
    // The list is read before the run because its order is not known in advance; the student at
    // the failing position is the one that gets the row in ZLate.
    const std::vector<ConversionPair> pairs = listConversions(school.connection(), school.context());
    QCOMPARE(pairs.size(), size_t(7));
    const QString failingCode = pairs[size_t(failing)].studentCode;
    school.exec(QStringLiteral("CREATE TABLE dbo.ZLate (StudentCode bigint NOT NULL PRIMARY KEY)"));
    school.exec(QStringLiteral("INSERT INTO dbo.ZLate VALUES (%1)").arg(failingCode));
    school.failOnUpdate(QStringLiteral("ZLate"));

    const ConversionResult result = convertToNationalCodes(school.connection(), school.context(), gate);
    QVERIFY2(result.error.contains(QStringLiteral("boom")), qPrintable(result.error));
    // arg replaces both places of %1, in the code and in the first name, so the code and the name
    // must belong to the same student.
    QVERIFY2(result.error.contains(QStringLiteral("%1 (مریم%1  کیانی)").arg(failingCode)),
        qPrintable(result.error));
    QCOMPARE(result.converted, failing);
    QCOMPARE(result.record.committed.value(QStringLiteral("converted")).toInt(), failing);
    // With failing at 2, the first two pairs must be found at their national codes and the other
    // five at their old ones, each with its single Histories row. Students after the failing one
    // stay untouched even if they were in its set.
    for (size_t i = 0; i < pairs.size(); ++i) {
        const QString code = int(i) < failing ? pairs[i].nationalCode : pairs[i].studentCode;
        QCOMPARE(school.value(
                     QStringLiteral("SELECT count(*) FROM dbo.Histories WHERE StudentCode = %1").arg(code)),
            QStringLiteral("1"));
    }
    QVERIFY(!school.connection().db().inTransaction());
}

// The moc include has to come after the class, because Q_OBJECT is used in a source file and not
// in a header.
SABT_TEST(NationalCodesTest)
#include "tst_nationalcodes.moc"
