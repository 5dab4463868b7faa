/*
 * Runs removeStudent on databases of several kinds and compares the remaining rows and the
 * returned ChangeRecord with expected text. For the Niro kinds the three flags of RemovalChoice
 * decide what goes; for the other kinds tested, the student goes from every table with a student
 * code column. The helpers build a student with rows on both sides of each choice, and snapshot or
 * periodsLeft read the tables back. Failures, refusals and previews must change nothing. The
 * fixture and the removal are given the same kind.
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

// Built before main starts, so fromText runs during static initialisation and must not depend on a
// static object of another source file.
const StudentCode seven = StudentCode::fromText(QStringLiteral("7"));

// This is also the order in which the record is expected to list the tables, with Histories
// second. deletedPerTable keeps the record's order, so the expected texts follow it.
const QStringList periodTables = { QStringLiteral("CourseScores"), QStringLiteral("Histories"),
    QStringLiteral("Scores"), QStringLiteral("FinalKarnameh"), QStringLiteral("StudentGuid"),
    QStringLiteral("GraduateStudents") };
// The rows added to these tables carry no year or period. Their course code alone tells the kind:
// by the expected results 1500 is secondary and 1393 pre-university.
const QStringList courseTables = { QStringLiteral("TatbighCourse"), QStringLiteral("ExemptCourse") };

// A dbo.Histories row; a null major when majorCode is negative.
void addHistory(SchoolFixture &f, std::int64_t code, int year, int period, int majorCode)
{
    auto history
        = f.connection().prepare(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, "
                                                "TimeDore, MajorCode, Grade) values (?, ?, ?, ?, 3)"));
    // The 0 only fills the fourth place, and one of the two branches below binds it again.
    // Parameters are counted from 1.
    history->bindAll(code, year, period, 0);
    if (majorCode < 0)
        history->bindNull(4);
    else
        history->bindInt64(4, majorCode);
    history->exec();
}

// A period of a Niro student: its dbo.Histories row and one row in each of
// the five other period tables.
void addPeriod(SchoolFixture &f, std::int64_t code, int year, int period, int majorCode)
{
    // The major goes to the Histories row alone. GraduateStudents gets 10 and the score rows get
    // course 1500 whatever the period, so for period 95-2 with major 21 only Histories shows that
    // it is pre-university. A removal that judged the other tables by their own columns would
    // leave the six tables out of step.
    addHistory(f, code, year, period, majorCode);
    const QStringList inserts = {
        QStringLiteral("insert into dbo.CourseScores (StudentCode, Timeyear, TimeDore, CourseCode, Score)"
                       " values (?, ?, ?, 1500, 18.5)"),
        QStringLiteral("insert into dbo.Scores (StudentCode, Timeyear, TimeDore, CourseCode, Score)"
                       " values (?, ?, ?, 1500, 17)"),
        QStringLiteral("insert into dbo.FinalKarnameh (StudentCode, Timeyear, TimeDore, Average)"
                       " values (?, ?, ?, 16.25)"),
        QStringLiteral("insert into dbo.StudentGuid (StudentCode, Timeyear, TimeDore, Guid)"
                       " values (?, ?, ?, 'b3c1')"),
        QStringLiteral("insert into dbo.GraduateStudents (StudentCode, Timeyear, TimeDore, MajorCode)"
                       " values (?, ?, ?, 10)"),
    };
    // The statements take the same three parameters in the same order, so one bind serves them
    // all. A new insert has to keep to that.
    for (const QString &sql : inserts) {
        auto insert = f.connection().prepare(sql);
        insert->bindAll(code, year, period);
        insert->exec();
    }
}

void addCourse(SchoolFixture &f, std::int64_t code, int courseCode)
{
    // Both tables get the same course, which lets niroChoice check them against one expected list.
    for (const QString &table : courseTables) {
        auto insert = f.connection().prepare(QStringLiteral("insert into dbo.") + table
            + QStringLiteral(" (StudentCode, CourseCode) values (?, ?)"));
        insert->bindAll(code, courseCode);
        insert->exec();
    }
}

void addPersonal(SchoolFixture &f, std::int64_t code)
{
    // addStudent gives the Students row but no StudentInfo row, so that one is added here. Columns
    // that the insert does not name, such as FatherJob, stay null, and rowsBeforeAreKept relies on
    // it.
    f.addStudent(code);
    auto info = f.connection().prepare(QStringLiteral(
        "insert into dbo.StudentInfo (StudentCode, MotherName, Mobile) values (?, ?, '0912')"));
    info->bindAll(code, QStringLiteral("زهرا"));
    info->exec();
}

// A Niro student: a secondary period (95, 1), a pre-university period
// (95, 2), a period of no major (96, 1), a pre-university and a secondary
// course, and personal data.
void addNiroStudent(SchoolFixture &f, std::int64_t code)
{
    // In the expected results major 10 is secondary and 21 pre-university. The -1 becomes a null
    // major, which belongs to neither, so 96-1 stays whatever is checked.
    addPeriod(f, code, 95, 1, 10);
    addPeriod(f, code, 95, 2, 21);
    addPeriod(f, code, 96, 1, -1);
    addCourse(f, code, 1393);
    addCourse(f, code, 1500);
    addPersonal(f, code);
}

// Every row of the tables, every column.
QString snapshot(SchoolFixture &f, const QStringList &tables)
{
    // Sorting by position makes two snapshots comparable as text, but each table passed in needs
    // at least three columns, or the query is an error.
    QStringList all;
    for (const QString &table : tables)
        all << table + QLatin1Char(':')
                + f.value(QStringLiteral("select * from dbo.") + table + QStringLiteral(" order by 1, 2, 3"));
    return all.join(QLatin1Char('\n'));
}

QStringList niroTables()
{
    return periodTables + courseTables
        + QStringList { QStringLiteral("StudentInfo"), QStringLiteral("Students") };
}

// The periods of code 7 left in the six period tables, when all six agree.
QString periodsLeft(SchoolFixture &f)
{
    // A table that disagrees is named in the result. If only Scores kept its 95-1 row after a
    // secondary removal, the text would be "Scores differs: 95-1;95-2;96-1", and the comparison in
    // the test would fail with it.
    QString first;
    for (const QString &table : periodTables) {
        const QString periods = f.value(QStringLiteral("select Timeyear, TimeDore from dbo.") + table
                + QStringLiteral(" where StudentCode = 7 order by 1, 2"),
            QStringLiteral("-"));
        if (table == periodTables.first())
            first = periods;
        else if (periods != first)
            return table + QStringLiteral(" differs: ") + periods;
    }
    return first;
}

// "table deleted" for every table of the record, in its order.
QString deletedPerTable(const ChangeRecord &record)
{
    // A student removal may only delete. A count of moved or written rows adds a text that no
    // expected value contains, so the comparison fails. An empty record gives an empty string.
    QStringList parts;
    for (const TableChange &change : record.tables) {
        parts << change.table + QLatin1Char(' ') + QString::number(change.deleted);
        if (change.moved != 0 || change.written != 0)
            parts << QStringLiteral("(moved or written!)");
    }
    return parts.join(QStringLiteral(", "));
}

// The pointer leads into the record, so the record has to outlive it. It is null when the table
// has no entry in before.
const TableRows *rowsOf(const ChangeRecord &record, const QString &table)
{
    for (const TableRows &rows : record.before) {
        if (rows.table.compare(table, Qt::CaseInsensitive) == 0)
            return &rows;
    }
    return nullptr;
}

// A missing column gives a text instead of a null value. Read as a number it becomes 0, and isNull
// is false for it, so the checks in rowsBeforeAreKept do not take a lost column for a null one.
QVariant columnValue(const TableRows &rows, std::size_t row, const QString &column)
{
    for (int i = 0; i < rows.columns.size(); ++i) {
        if (rows.columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return rows.rows.at(row).at(std::size_t(i));
    }
    return QStringLiteral("<no column %1>").arg(column);
}

} // namespace

// Each test call builds and fills its own SchoolFixture. Apart from constants, the gate is the one
// object the tests share.
class StudentRemovalTest : public QObject {
    Q_OBJECT
private slots:
    void niroChoice_data();
    void niroChoice();
    void rowsBeforeAreKept_data();
    void rowsBeforeAreKept();
    void emptyKeyListGoesOn_data();
    void emptyKeyListGoesOn();
    void otherKindsRemoveFromEveryTable_data();
    void otherKindsRemoveFromEveryTable();
    void failureHalfWayChangesNothing_data();
    void failureHalfWayChangesNothing();
    void previewChangesNothing_data();
    void previewChangesNothing();
    void missingTable_data();
    void missingTable();
    void oneBatchOnSqlServer_data();
    void oneBatchOnSqlServer();
};

void StudentRemovalTest::niroChoice_data()
{
    // The columns periods and courses hold what must remain of code 7, not what goes. The column
    // personalRows is the number of Students rows, then of StudentInfo rows.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("secondary");
    QTest::addColumn<bool>("preUniversity");
    QTest::addColumn<bool>("personal");
    QTest::addColumn<QString>("periods");
    QTest::addColumn<QString>("courses");
    QTest::addColumn<QString>("personalRows");
    QTest::addColumn<QString>("deleted");

    const QString all = QStringLiteral("95-1;95-2;96-1");
    const QString sixOne
        = QStringLiteral("CourseScores 1, Histories 1, Scores 1, FinalKarnameh 1, StudentGuid 1, "
                         "GraduateStudents 1");
    // With nothing checked the record lists no table at all. The null QString given here compares
    // equal to the empty text from deletedPerTable.
    addRowsPerProvider("nothing checked removes nothing", 1, false, false, false, all,
        QStringLiteral("1393;1500"), QStringLiteral("1|1"), QString());
    addRowsPerProvider("personal data only, periods stay", 1, false, false, true, all,
        QStringLiteral("1393;1500"), QStringLiteral("0|0"), QStringLiteral("StudentInfo 1, Students 1"));
    // The kind of a period stands in Histories, whose row goes before those of Scores and the
    // three tables after it. The periods must therefore be known before the first delete, or these
    // four tables would keep 95-1. Of the courses, 1500 goes and 1393 stays.
    addRowsPerProvider("secondary: all six tables lose the period though Histories goes second", 1, true,
        false, false, QStringLiteral("95-2;96-1"), QStringLiteral("1393"), QStringLiteral("1|1"),
        sixOne + QStringLiteral(", TatbighCourse 1, ExemptCourse 1"));
    addRowsPerProvider("pre-university only", 1, false, true, false, QStringLiteral("95-1;96-1"),
        QStringLiteral("1500"), QStringLiteral("1|1"),
        sixOne + QStringLiteral(", TatbighCourse 1, ExemptCourse 1"));
    // Periods 95-1 and 95-2 both go, hence 2 in each period table, and courses 1393 and 1500 make
    // 2 in each course table. The text "<no row>" is what value gives for an empty result.
    addRowsPerProvider("both kinds: the period without major stays", 1, true, true, false,
        QStringLiteral("96-1"), QStringLiteral("<no row>"), QStringLiteral("1|1"),
        QStringLiteral("CourseScores 2, Histories 2, Scores 2, FinalKarnameh 2, StudentGuid 2, "
                       "GraduateStudents 2, TatbighCourse 2, ExemptCourse 2"));
    addRowsPerProvider("everything checked, kind 2", 2, true, true, true, QStringLiteral("96-1"),
        QStringLiteral("<no row>"), QStringLiteral("0|0"),
        QStringLiteral("CourseScores 2, Histories 2, Scores 2, FinalKarnameh 2, StudentGuid 2, "
                       "GraduateStudents 2, TatbighCourse 2, ExemptCourse 2, StudentInfo 1, Students 1"));
}

void StudentRemovalTest::niroChoice()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    QFETCH(bool, secondary);
    QFETCH(bool, preUniversity);
    QFETCH(bool, personal);
    QFETCH(QString, periods);
    QFETCH(QString, courses);
    QFETCH(QString, personalRows);
    QFETCH(QString, deleted);

    SchoolFixture f(kind, provider);
    addNiroStudent(f, 7);
    // Code 8 has the same periods, majors and courses as code 7, so a delete that left out the
    // student code would hit it too.
    addNiroStudent(f, 8);
    const auto otherStudent = [&f] {
        QStringList all;
        for (const QString &table : niroTables())
            all << f.value(QStringLiteral("select * from dbo.") + table
                + QStringLiteral(" where StudentCode = 8 order by 1, 2, 3"));
        return all.join(QLatin1Char('\n'));
    };
    const QString otherBefore = otherStudent();

    // The three flags are set by position and are all bool: swapping two of them still compiles
    // but tests another choice.
    const ChangeRecord record = removeStudent(
        f.connection(), kind, seven, RemovalChoice { secondary, preUniversity, personal }, gate);

    QCOMPARE(periodsLeft(f), periods);
    QCOMPARE(
        f.value(QStringLiteral("select CourseCode from dbo.TatbighCourse where StudentCode = 7 order by 1")),
        courses);
    QCOMPARE(
        f.value(QStringLiteral("select CourseCode from dbo.ExemptCourse where StudentCode = 7 order by 1")),
        courses);
    QCOMPARE(
        f.value(QStringLiteral("select count(*), (select count(*) from dbo.StudentInfo where StudentCode = 7)"
                               " from dbo.Students where StudentCode = 7")),
        personalRows);
    QCOMPARE(otherStudent(), otherBefore);
    QCOMPARE(deletedPerTable(record), deleted);
    QCOMPARE(record.operation, QStringLiteral("remove-student"));
    QCOMPARE(record.inputs.value(QStringLiteral("code")).toString(), QStringLiteral("7"));
}

void StudentRemovalTest::rowsBeforeAreKept_data()
{
    test::addSchoolProviderRows();
}

void StudentRemovalTest::rowsBeforeAreKept()
{
    QFETCH(QString, provider);
    SchoolFixture f(1, provider);
    addNiroStudent(f, 7);

    // Secondary and personal data are chosen. Of the three Histories rows only 95-1 goes, so
    // exactly one row is expected in before.
    const ChangeRecord record
        = removeStudent(f.connection(), 1, seven, RemovalChoice { true, false, true }, gate);

    const TableRows *histories = rowsOf(record, QStringLiteral("Histories"));
    QVERIFY(histories);
    // Ten columns mean that the whole Histories row is kept, not just the keys and the columns the
    // fixture filled.
    QCOMPARE(histories->columns.size(), 10);
    QCOMPARE(histories->rows.size(), std::size_t(1));
    QCOMPARE(columnValue(*histories, 0, QStringLiteral("MajorCode")).toLongLong(), 10);
    QCOMPARE(columnValue(*histories, 0, QStringLiteral("Timeyear")).toLongLong(), 95);
    const TableRows *students = rowsOf(record, QStringLiteral("Students"));
    QVERIFY(students);
    QCOMPARE(columnValue(*students, 0, QStringLiteral("FirstName")).toString(), QStringLiteral("علی"));
    QCOMPARE(columnValue(*students, 0, QStringLiteral("StudentCode")).toLongLong(), 7);
    const TableRows *info = rowsOf(record, QStringLiteral("StudentInfo"));
    QVERIFY(info);
    QCOMPARE(columnValue(*info, 0, QStringLiteral("MotherName")).toString(), QStringLiteral("زهرا"));
    // A null has to stay null in the record and not turn into an empty text or 0.
    QVERIFY(columnValue(*info, 0, QStringLiteral("FatherJob")).isNull());
    QCOMPARE(columnValue(*rowsOf(record, QStringLiteral("TatbighCourse")), 0, QStringLiteral("CourseCode"))
                 .toLongLong(),
        1500);
}

void StudentRemovalTest::emptyKeyListGoesOn_data()
{
    test::addSchoolProviderRows();
}

void StudentRemovalTest::emptyKeyListGoesOn()
{
    QFETCH(QString, provider);
    SchoolFixture f(1, provider);
    // Periods of the other kind and of no major only: no secondary key.
    addPeriod(f, 7, 95, 2, 22);
    // With majors 22 and null, no period matches the secondary choice, yet course 1500 and the
    // personal data still have to go.
    addPeriod(f, 7, 96, 1, -1);
    addCourse(f, 7, 1500);
    addPersonal(f, 7);

    const ChangeRecord record
        = removeStudent(f.connection(), 1, seven, RemovalChoice { true, false, true }, gate);

    QCOMPARE(periodsLeft(f), QStringLiteral("95-2;96-1"));
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.TatbighCourse")), QStringLiteral("0"));
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.ExemptCourse")), QStringLiteral("0"));
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("0"));
    // The period tables are missing from the record altogether here. removePeriod differs: it
    // lists its tables with 0 when nothing matched.
    QCOMPARE(deletedPerTable(record),
        QStringLiteral("TatbighCourse 1, ExemptCourse 1, StudentInfo 1, Students 1"));
}

void StudentRemovalTest::otherKindsRemoveFromEveryTable_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    addRowsPerProvider("Rahnamaee kind 3", 3);
    addRowsPerProvider("Tosifi kind 6", 6);
}

void StudentRemovalTest::otherKindsRemoveFromEveryTable()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    SchoolFixture f(kind, provider);
    // A table of the school's own, its column in another case; one with no
    // student code at all.
    f.exec(QStringLiteral("create table dbo.Extra (STUDENTcode bigint, Note nvarchar(20))"));
    // Code is not the student code column, so this table must keep its row even though the value
    // in it is 7.
    f.exec(QStringLiteral("create table dbo.Notes (Code bigint, Note nvarchar(20))"));
    for (const std::int64_t code : { 7, 8 }) {
        // For these kinds addStudent also fills dbo.StudentInfos, which the count of 1 for that
        // table below confirms.
        f.addStudent(code);
        addHistory(f, code, 95, 1, 10);
        auto extra = f.connection().prepare(QStringLiteral("insert into dbo.Extra values (?, ?)"));
        extra->bindAll(code, QStringLiteral("یادداشت"));
        extra->exec();
        auto notes = f.connection().prepare(QStringLiteral("insert into dbo.Notes values (?, 'x')"));
        notes->bindAll(code);
        notes->exec();
    }
    // Rahnamaee and Tosifi databases have no CourseScores and the like.
    const QString countOfSeven
        = QStringLiteral("select (select count(*) from dbo.Students where StudentCode = 7),"
                         " (select count(*) from dbo.StudentInfos where StudentCode = 7),"
                         " (select count(*) from dbo.Histories where StudentCode = 7),"
                         " (select count(*) from dbo.Extra where StudentCode = 7),"
                         " (select count(*) from dbo.Notes where Code = 7)");
    // This works because the digit 7 occurs in the query only as the student code. Another number
    // with a 7 in it would be changed as well.
    const QString countOfEight = QString(countOfSeven).replace(QLatin1Char('7'), QLatin1Char('8'));
    // Checked before the removal, so that a 0 afterwards means a deleted row and not one that was
    // never there.
    QCOMPARE(f.value(countOfSeven), QStringLiteral("1|1|1|1|1"));

    // The check boxes play no part.
    const ChangeRecord record
        = removeStudent(f.connection(), kind, seven, RemovalChoice { false, true, false }, gate);

    // Under a Niro kind this choice would keep the Students row and the period of major 10. Here
    // both are gone, and only the Notes row is left.
    QCOMPARE(f.value(countOfSeven), QStringLiteral("0|0|0|0|1"));
    QCOMPARE(f.value(countOfEight), QStringLiteral("1|1|1|1|1"));
    QStringList tables;
    for (const TableChange &change : record.tables) {
        tables << change.table.toLower();
        QCOMPARE(change.deleted, std::int64_t(1));
    }
    // The order in which the tables come is not part of this test, so names are lowered and
    // sorted. Notes must not be among them.
    tables.sort();
    QCOMPARE(tables.join(QLatin1Char(',')), QStringLiteral("extra,histories,studentinfos,students"));
    QCOMPARE(columnValue(*rowsOf(record, QStringLiteral("Extra")), 0, QStringLiteral("Note")).toString(),
        QStringLiteral("یادداشت"));
}

void StudentRemovalTest::failureHalfWayChangesNothing_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failing");
    addRowsPerProvider("Niro: the last table, Students", 1, QStringLiteral("Students"));
    // By the order expected in niroChoice, the six period tables and TatbighCourse have lost their
    // rows when this table fails, and all of those rows have to come back.
    addRowsPerProvider("Niro: a course table after every period table", 1, QStringLiteral("ExemptCourse"));
    addRowsPerProvider("Rahnamaee: every-table removal", 3, QStringLiteral("Students"));
}

void StudentRemovalTest::failureHalfWayChangesNothing()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    QFETCH(QString, failing);
    SchoolFixture f(kind, provider);
    QStringList tables;
    // The list has to fit the kind, since snapshot selects from each table in it and fails on one
    // that the database does not have.
    if (isNiroKind(kind)) {
        addNiroStudent(f, 7);
        tables = niroTables();
    } else {
        f.addStudent(7);
        addHistory(f, 7, 95, 1, 10);
        tables = QStringList { QStringLiteral("Students"), QStringLiteral("StudentInfos"),
            QStringLiteral("Histories") };
    }
    // Set once the rows are in and before the removal, so the failure strikes inside
    // removeStudent.
    f.failOnDelete(failing);
    const QString before = snapshot(f, tables);

    try {
        // Everything is chosen so that a Niro removal gets as far as the failing table. Without
        // personal data it would not touch Students, and no error would come.
        removeStudent(f.connection(), kind, seven, RemovalChoice { true, true, true }, gate);
        QFAIL("the removal went through");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("boom")), qPrintable(error.message()));
    }
    QCOMPARE(snapshot(f, tables), before);
}

void StudentRemovalTest::previewChangesNothing_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    addRowsPerProvider("Niro, everything checked", 1);
    addRowsPerProvider("Tosifi, every table", 5);
}

void StudentRemovalTest::previewChangesNothing()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    SchoolFixture f(kind, provider);
    QStringList tables = { QStringLiteral("Students"), QStringLiteral("Histories") };
    if (isNiroKind(kind)) {
        addNiroStudent(f, 7);
        tables = niroTables();
    } else {
        f.addStudent(7);
        addHistory(f, 7, 95, 1, 10);
    }
    const QString before = snapshot(f, tables);
    const RemovalChoice everything { true, true, true };

    // The last argument asks for a preview. It runs before the real removal so that both find the
    // same rows.
    const ChangeRecord preview = removeStudent(f.connection(), kind, seven, everything, gate, true);
    QCOMPARE(snapshot(f, tables), before);
    const ChangeRecord done = removeStudent(f.connection(), kind, seven, everything, gate);

    // Two empty records would also compare equal below, so this makes sure that something was
    // deleted.
    QVERIFY(!deletedPerTable(done).isEmpty());
    QCOMPARE(deletedPerTable(preview), deletedPerTable(done));
    QCOMPARE(preview.before.size(), done.before.size());
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("0"));
}

void StudentRemovalTest::missingTable_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("periods");
    QTest::addColumn<bool>("refused");
    // Period 95-1 could still be removed from the other five tables, but one missing table refuses
    // the whole removal.
    addRowsPerProvider("a period table, periods chosen", QStringLiteral("GraduateStudents"), true, true);
    addRowsPerProvider("a course table, periods chosen", QStringLiteral("ExemptCourse"), true, true);
    addRowsPerProvider("personal data table", QStringLiteral("StudentInfo"), false, true);
    // GraduateStudents plays no part when only personal data is chosen, so its absence must not
    // stop the removal.
    addRowsPerProvider(
        "a period table, personal data only", QStringLiteral("GraduateStudents"), false, false);
}

void StudentRemovalTest::missingTable()
{
    QFETCH(QString, provider);
    QFETCH(QString, dropped);
    QFETCH(bool, periods);
    QFETCH(bool, refused);
    SchoolFixture f(1, provider);
    addNiroStudent(f, 7);
    f.exec(QStringLiteral("drop table dbo.") + dropped);
    QStringList tables = niroTables();
    // The dropped table has to leave the list, or the snapshots would fail on it themselves.
    tables.removeAll(dropped);
    const QString before = snapshot(f, tables);

    try {
        removeStudent(f.connection(), 1, seven, RemovalChoice { periods, false, true }, gate);
        // A removal that returns ends the test here if a refusal was expected. Otherwise control
        // goes on to the two counts at the end.
        QVERIFY2(!refused, "the removal went through");
    } catch (const Error &error) {
        QVERIFY2(refused, qPrintable(error.message()));
        // The message has to name the missing table, and the tables still present must be as they
        // were.
        QVERIFY2(error.message().contains(dropped), qPrintable(error.message()));
        QCOMPARE(snapshot(f, tables), before);
        return;
    }
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("0"));
    // No periods were chosen in the row that gets this far, so 95-1, 95-2 and 96-1 are all still
    // there.
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("3"));
}

void StudentRemovalTest::oneBatchOnSqlServer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("periods");
    QTest::newRow("Niro, everything checked") << 1 << true;
    // Without a Histories row there is no period to find, and the number of statements must stay
    // the same in that case too.
    QTest::newRow("Niro, periods with an empty key list") << 2 << false;
    QTest::newRow("Rahnamaee, every table") << 3 << true;
}

// The catalog, then the whole removal in one round trip, whatever the number
// of tables.
void StudentRemovalTest::oneBatchOnSqlServer()
{
    QFETCH(int, kind);
    QFETCH(bool, periods);
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL is not set");
    // The provider is fixed, so the data rows have no provider column. The skip above comes first,
    // and no fixture is built without a server.
    SchoolFixture f(kind, QStringLiteral("mssql"));
    f.addStudent(7);
    if (periods)
        addHistory(f, 7, 95, 1, 10);
    // Taken after the inserts of the fixture, which would otherwise be counted as part of the
    // removal.
    const std::int64_t compiled = f.connection().db().statementsCompiled();

    const ChangeRecord record
        = removeStudent(f.connection(), kind, seven, RemovalChoice { true, true, true }, gate);

    // Read before the count queries below run, so they cannot add to the difference.
    QCOMPARE(f.connection().db().statementsCompiled() - compiled, std::int64_t(2));
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("0"));
    QCOMPARE(f.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("0"));
    QVERIFY(!record.tables.empty());
}

SABT_TEST(StudentRemovalTest)
#include "tst_studentremoval.moc"
