/*
 * Tests moving a student's rows from an incorrect code to the correct one: where both codes would
 * end up with the same key, the correct code's row stays. A merge test builds a SchoolFixture for
 * the provider of its data row, fills it and calls the local merge() helper. It then compares the
 * tables as text and, after a successful merge, the ChangeRecord with its counts per table and the
 * rows as they were. Refused, failed and previewed merges must leave the data unchanged. Tables
 * are handled in name order, which the failure test relies on: ZMergeLate comes after Histories
 * and Students.
 */
#include "support/TestRegistry.h"

#include "corrections/CodeMerge.h"
#include "db/Error.h"
#include "schooldb/StudentCode.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Hand-made tables of each key shape beside the school's own tables.
const QString compositeTable
    = QStringLiteral("CREATE TABLE dbo.MergeComposite (StudentCode bigint NOT NULL, Timeyear int NOT NULL,"
                     " CourseCode int NOT NULL, Score int, PRIMARY KEY (StudentCode, Timeyear, CourseCode))");
// The code is the whole key, so each code has at most one row, and when both codes have one, one
// of the two has to go.
const QString singleKeyTable = QStringLiteral(
    "CREATE TABLE dbo.MergeSingle (StudentCode bigint NOT NULL PRIMARY KEY, Note nvarchar(20))");
// StudentCode may be NULL here, unlike in the other hand-made tables, so a case can check that a
// row without a code is left alone.
const QString noKeyTable
    = QStringLiteral("CREATE TABLE dbo.MergeNoKey (StudentCode bigint, Note nvarchar(20))");
// StudentPhoto belongs to the key but must not count when rows are compared, which leaves Kind
// alone to decide a collision.
const QString photoKeyTable
    = QStringLiteral("CREATE TABLE dbo.MergePhoto (StudentCode bigint NOT NULL, StudentPhoto int NOT NULL,"
                     " Kind int NOT NULL, PRIMARY KEY (StudentCode, StudentPhoto, Kind))");
// The odd spelling checks that columns are found without regard to case and still reported as the
// table spells them.
const QString mixedCaseTable
    = QStringLiteral("CREATE TABLE dbo.MergeMixed (sTuDeNtCoDe bigint NOT NULL, yEaR int NOT NULL,"
                     " nOtE nvarchar(20), PRIMARY KEY (sTuDeNtCoDe, yEaR))");
// The Z puts this table after Histories and Students in name order, so an error raised here comes
// when those two have already been changed and must be restored.
const QString lateTable = QStringLiteral("CREATE TABLE dbo.ZMergeLate (StudentCode bigint NOT NULL,"
                                         " Timeyear int NOT NULL, PRIMARY KEY (StudentCode, Timeyear))");

// The literals are decoded as UTF-8 because some tests pass Persian digits and blanks, as a user
// might type them.
StudentCode code(const char *text)
{
    return StudentCode::fromText(QString::fromUtf8(text));
}

// Gives the entry of one table, found without regard to case, or nullptr when the record has none.
// The pointer leads into the record, so the record must outlive it; calling this on a temporary
// would leave it dangling.
const TableChange *changeOf(const ChangeRecord &record, const QString &table)
{
    for (const TableChange &change : record.tables) {
        if (change.table.compare(table, Qt::CaseInsensitive) == 0)
            return &change;
    }
    return nullptr;
}

// The rows a table had before, deleted and moved together.
std::optional<TableRows> rowsOf(const ChangeRecord &record, const QString &table)
{
    std::optional<TableRows> found;
    for (const TableRows &rows : record.before) {
        if (rows.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // The first entry supplies the name and the columns. Rows of a later entry are appended
        // under those same columns, so this relies on all entries of one table listing their
        // columns in the same order.
        if (!found)
            found = TableRows(rows.table, rows.columns);
        found->rows.insert(found->rows.end(), rows.rows.begin(), rows.rows.end());
    }
    // Still empty when the table has no entry, which the callers check before they use it.
    return found;
}

// Reads the list of tables anew on each call, so tables that a test created after building the
// fixture take part too. The gate lives only for this call and what it recorded is not looked at.
// An Error passes through to the caller, which the refusal tests catch.
ChangeRecord merge(SchoolFixture &school, StudentCode incorrect, StudentCode correct, bool preview = false)
{
    test::RecordingGate gate;
    return mergeStudentCodes(
        school.connection(), StudentCodeTables::read(school.connection()), incorrect, correct, gate, preview);
}

// Rows of code 7 and 9 in tables early and late in name order.
void addTwoStudents(SchoolFixture &school)
{
    // The table is created here and not by the fixture, so this helper can run only once per
    // fixture: a second CREATE TABLE would fail.
    school.exec(lateTable);
    auto students = school.connection().prepare(
        QStringLiteral("INSERT INTO dbo.Students (StudentCode, FirstName, LastName, NationalCode) VALUES (?, "
                       "?, ?, ?), (?, ?, ?, ?)"));
    students->bindAll(std::int64_t(7), QStringLiteral("مریم"), QStringLiteral("پاکزاد"),
        QStringLiteral("0012345678"), std::int64_t(9), QStringLiteral("علی"), QStringLiteral("کیانی"),
        nullptr);
    students->exec();
    // Both codes have year 95 in period 1, so that row of 7 collides with the one of 9 and is
    // deleted. Year 94 is free at code 9, so that row moves: one deleted, one moved.
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3)"));
    // Again (7, 95) meets (9, 95) and is deleted while (7, 96) moves. The moving row is needed:
    // the tests that put a failure or a trigger on the UPDATE of this table depend on it.
    school.exec(QStringLiteral("INSERT INTO dbo.ZMergeLate VALUES (7, 95), (7, 96), (9, 95)"));
}

// The ORDER BY in these three queries fixes the row order, so the text from value() can be
// compared before and after a merge and between providers.
const QString studentsQuery
    = QStringLiteral("SELECT StudentCode, FirstName, LastName FROM dbo.Students ORDER BY StudentCode");
const QString historiesQuery = QStringLiteral(
    "SELECT StudentCode, Timeyear, TimeDore, Grade FROM dbo.Histories ORDER BY StudentCode, Timeyear");
const QString lateQuery
    = QStringLiteral("SELECT StudentCode, Timeyear FROM dbo.ZMergeLate ORDER BY StudentCode, Timeyear");

} // namespace

// Each test builds its own fixture, so no rows carry over from one test or data row to the next.
// The class is defined in a .cpp file with Q_OBJECT, which is why the generated .moc file is
// included at the end.
class CodeMergeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first and then runs the test once for each row
    // it added. The pairing goes by name alone, so both must be renamed together.
    void keyShapes_data();
    void keyShapes();
    void catalog_data();
    void catalog();
    void schoolTables_data();
    void schoolTables();
    void secondMergeChangesNothing_data();
    void secondMergeChangesNothing();
    void equalCodesRefused_data();
    void equalCodesRefused();
    void failureHalfWayChangesNothing_data();
    void failureHalfWayChangesNothing();
    void rowLeftAtIncorrectCodeRefused_data() { test::addSchoolProviderRows(); }
    void rowLeftAtIncorrectCodeRefused();
    void previewChangesNothing_data();
    void previewChangesNothing();
};

// Each case names a table, its rows, and what must remain after the merge. The values given to
// addRowsPerProvider start at the second column, as the helper fills in the provider. They must
// match the columns in order and exact type, hence the qint64 around the codes: a plain 7 would be
// an int, which Qt Test rejects.
void CodeMergeTest::keyShapes_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("create");
    QTest::addColumn<QString>("rows"); // values of the INSERT
    QTest::addColumn<QString>("select"); // the table afterwards
    QTest::addColumn<QString>("after");
    QTest::addColumn<qint64>("incorrect");
    QTest::addColumn<qint64>("correct");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("moved");

    const QString composite
        = QStringLiteral("SELECT StudentCode, Timeyear, CourseCode, Score FROM dbo.MergeComposite"
                         " ORDER BY StudentCode, Timeyear, CourseCode");
    // (7, 95, 2) would become (9, 95, 2), which exists with score 20, so the row with score 11 is
    // deleted. (7, 95, 1) has no counterpart and moves with its score 10. The row of code 5 shows
    // that other students are not touched.
    addRowsPerProvider("composite key: the colliding row deleted, the other moved", compositeTable,
        QStringLiteral("(7, 95, 1, 10), (7, 95, 2, 11), (9, 95, 2, 20), (5, 95, 1, 30)"), composite,
        QStringLiteral("5|95|1|30;9|95|1|10;9|95|2|20"), qint64(7), qint64(9), 1, 1);
    // (7, 95, 1) shares the course with one row of 9 and the year with the other, but neither row
    // has both, so it moves.
    addRowsPerProvider("composite key: equal in some key columns only is no collision", compositeTable,
        QStringLiteral("(7, 95, 1, 10), (9, 94, 1, 20), (9, 95, 2, 21)"), composite,
        QStringLiteral("9|94|1|20;9|95|1|10;9|95|2|21"), qint64(7), qint64(9), 0, 1);
    addRowsPerProvider("composite key: only the incorrect code has rows", compositeTable,
        QStringLiteral("(7, 95, 1, 10), (7, 96, 1, 11)"), composite, QStringLiteral("9|95|1|10;9|96|1|11"),
        qint64(7), qint64(9), 0, 2);
    // These codes do not fit in 32 bits, so the case fails if a code is narrowed to an int on its
    // way to the database.
    addRowsPerProvider("composite key: ten-digit national codes", compositeTable,
        QStringLiteral("(4012345678, 95, 1, 10), (4012345678, 95, 2, 11), (4099999999, 95, 2, 20)"),
        composite, QStringLiteral("4099999999|95|1|10;4099999999|95|2|20"), qint64(4012345678),
        qint64(4099999999), 1, 1);
    // With nothing to delete or move, the table must not appear in the record at all.
    addRowsPerProvider("composite key: no row of the incorrect code", compositeTable,
        QStringLiteral("(9, 95, 1, 10)"), composite, QStringLiteral("9|95|1|10"), qint64(7), qint64(9), 0, 0);

    const QString single
        = QStringLiteral("SELECT StudentCode, Note FROM dbo.MergeSingle ORDER BY StudentCode");
    // Without the code the key has no column left to compare, so the mere presence of a row for 9
    // is a collision.
    addRowsPerProvider("key of studentcode alone: the correct code's row stays", singleKeyTable,
        QStringLiteral("(7, 'incorrect'), (9, 'correct')"), single, QStringLiteral("9|correct"), qint64(7),
        qint64(9), 1, 0);
    addRowsPerProvider("key of studentcode alone: only the incorrect code", singleKeyTable,
        QStringLiteral("(7, 'a'), (8, 'b')"), single, QStringLiteral("8|b;9|a"), qint64(7), qint64(9), 0, 1);

    const QString noKey
        = QStringLiteral("SELECT StudentCode, Note FROM dbo.MergeNoKey ORDER BY StudentCode, Note");
    // No key columns to compare means that a single row of 9 makes all rows of 7 collide, even
    // though the notes a, b and c differ.
    addRowsPerProvider("no primary key: every row of the incorrect code deleted", noKeyTable,
        QStringLiteral("(7, 'a'), (7, 'b'), (9, 'c')"), noKey, QStringLiteral("9|c"), qint64(7), qint64(9), 2,
        0);
    // Code 9 has no row, so both rows of 7 move, and without a key they may stay identical. The
    // row with the NULL code, shown as a dash, keeps it.
    addRowsPerProvider("no primary key: only the incorrect code, duplicates moved", noKeyTable,
        QStringLiteral("(7, 'a'), (7, 'a'), (NULL, 'n')"), noKey, QStringLiteral("-|n;9|a;9|a"), qint64(7),
        qint64(9), 0, 2);

    // (7, 1, 1) and (9, 9, 1) differ in StudentPhoto but share Kind 1, so the first is deleted.
    // Kind 2 is free at code 9, so (7, 2, 2) moves and keeps its photo value.
    addRowsPerProvider("key with StudentPhoto: compared without it", photoKeyTable,
        QStringLiteral("(7, 1, 1), (7, 2, 2), (9, 9, 1)"),
        QStringLiteral(
            "SELECT StudentCode, StudentPhoto, Kind FROM dbo.MergePhoto ORDER BY StudentCode, Kind"),
        QStringLiteral("9|9|1;9|2|2"), qint64(7), qint64(9), 1, 1);

    addRowsPerProvider("mixed-case column names", mixedCaseTable,
        QStringLiteral("(7, 95, 'a'), (7, 96, 'b'), (9, 96, 'c')"),
        QStringLiteral("SELECT studentcode, year, note FROM dbo.mergemixed ORDER BY year"),
        QStringLiteral("9|95|a;9|96|c"), qint64(7), qint64(9), 1, 1);
}

void CodeMergeTest::keyShapes()
{
    QFETCH(QString, provider);
    QFETCH(QString, create);
    QFETCH(QString, rows);
    QFETCH(QString, select);
    QFETCH(QString, after);
    QFETCH(qint64, incorrect);
    QFETCH(qint64, correct);
    QFETCH(int, deleted);
    QFETCH(int, moved);

    SchoolFixture school(1, provider);
    school.exec(create);
    // The third word of the CREATE statement is the qualified name, and mid(4) cuts off the
    // schema: "dbo.MergeComposite" gives "MergeComposite".
    const QString table = create.section(QLatin1Char(' '), 2, 2).mid(4);
    school.exec(QStringLiteral("INSERT INTO dbo.%1 VALUES %2").arg(table, rows));

    const ChangeRecord record = merge(school, StudentCode::fromText(QString::number(incorrect)),
        StudentCode::fromText(QString::number(correct)));
    QCOMPARE(school.value(select), after);
    QCOMPARE(record.operation, QStringLiteral("merge"));
    QCOMPARE(record.inputs.value(QStringLiteral("incorrect")).toString(), QString::number(incorrect));
    QCOMPARE(record.inputs.value(QStringLiteral("correct")).toString(), QString::number(correct));
    // Only tables with a deleted or moved row get an entry. The fixture has no rows of these codes
    // elsewhere, so the created table is the only one that can appear.
    QCOMPARE(record.tables.size(), size_t(deleted + moved > 0 ? 1 : 0));
    if (deleted + moved == 0)
        return;
    const TableChange *change = changeOf(record, table);
    QVERIFY(change);
    QCOMPARE(change->deleted, std::int64_t(deleted));
    QCOMPARE(change->moved, std::int64_t(moved));
    const std::optional<TableRows> before = rowsOf(record, table);
    QVERIFY(before);
    // A moved row is recorded as well as a deleted one, so the earlier state of both can be read
    // from the record.
    QCOMPARE(before->rows.size(), size_t(deleted + moved));
    for (const auto &row : before->rows) {
        QCOMPARE(row.size(), size_t(before->columns.size()));
        // The code is the first column of every table created here, and the rows before the merge
        // must still carry the incorrect code, also those that moved.
        QCOMPARE(row.front().toLongLong(), incorrect);
    }
}

void CodeMergeTest::catalog_data()
{
    test::addSchoolProviderRows();
}

void CodeMergeTest::catalog()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    for (const QString &create :
        { compositeTable, singleKeyTable, noKeyTable, photoKeyTable, mixedCaseTable })
        school.exec(create);
    // This table has no StudentCode column, so it must be missing from the list below although its
    // name starts with Merge too.
    school.exec(QStringLiteral("CREATE TABLE dbo.MergeOther (Code bigint NOT NULL PRIMARY KEY)"));

    const StudentCodeTables tables = StudentCodeTables::read(school.connection());
    QStringList found;
    QStringList names;
    for (const auto &table : tables.tables) {
        names << table.name;
        if (table.name.startsWith(QStringLiteral("merge"), Qt::CaseInsensitive)) {
            found << QStringLiteral("%1:%2:%3")
                         .arg(table.name, table.codeColumn, table.keyColumns.join(QLatin1Char(',')));
        }
    }
    // Each item reads table:code column:other key columns. The code itself and StudentPhoto are
    // left out, so MergePhoto keeps only kind, and MergeNoKey and MergeSingle end in an empty
    // list. The key columns come in name order, coursecode before timeyear, not in the order of
    // the CREATE statement.
    QCOMPARE(found.join(QLatin1Char(' ')).toLower(),
        QStringLiteral("mergecomposite:studentcode:coursecode,timeyear mergemixed:studentcode:year"
                       " mergenokey:studentcode: mergephoto:studentcode:kind mergesingle:studentcode:"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The tables were created in another order than this, so the check shows that the list is
    // sorted by name without regard to case.
    QCOMPARE(names, sorted);
    // The column keeps its own spelling: a case-sensitive server needs it.
    for (const auto &table : tables.tables) {
        if (table.name.compare(QStringLiteral("MergeMixed"), Qt::CaseInsensitive) == 0 && !school.onServer())
            QCOMPARE(table.codeColumn, QStringLiteral("sTuDeNtCoDe"));
    }
}

void CodeMergeTest::schoolTables_data()
{
    test::addSchoolProviderRows();
}

// The school's own tables: Students keyed by the code alone, Histories by
// code, year and period; the rows before keep every column.
void CodeMergeTest::schoolTables()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);

    const ChangeRecord record = merge(school, code("7"), code(" ۹ "));
    // Code 9 already had a row in Students, so its name stays and the row of 7 is deleted, not
    // moved.
    QCOMPARE(school.value(studentsQuery), QStringLiteral("9|علی|کیانی"));
    QCOMPARE(school.value(historiesQuery), QStringLiteral("9|94|1|1;9|95|1|3"));
    QCOMPARE(school.value(lateQuery), QStringLiteral("9|95;9|96"));

    QStringList changes;
    for (const TableChange &change : record.tables)
        changes
            << QStringLiteral("%1 %2 %3").arg(change.table.toLower()).arg(change.deleted).arg(change.moved);
    // The comparison is by position as well, so the record must list the tables in name order.
    QCOMPARE(changes,
        QStringList({ QStringLiteral("histories 1 1"), QStringLiteral("students 1 0"),
            QStringLiteral("zmergelate 1 1") }));

    const std::optional<TableRows> students = rowsOf(record, QStringLiteral("Students"));
    QVERIFY(students);
    QCOMPARE(students->rows.size(), size_t(1));
    QStringList columns;
    for (const QString &column : students->columns)
        columns << column.toLower();
    // A record of only the key columns would be too little to show what a deleted student had, so
    // the whole wide row is expected.
    QVERIFY(columns.size() > 20);
    // Looks a value up by its lower-case column name. A missing column gives index -1, which as
    // size_t lies far beyond the row, so it cannot pass for another column's value.
    const auto at = [&](const char *column) {
        return students->rows.front().at(size_t(columns.indexOf(QString::fromLatin1(column))));
    };
    QCOMPARE(at("firstname").toString(), QStringLiteral("مریم"));
    QCOMPARE(at("lastname").toString(), QStringLiteral("پاکزاد"));
    QCOMPARE(at("nationalcode").toString(), QStringLiteral("0012345678"));
    QVERIFY(at("address").isNull());
}

void CodeMergeTest::secondMergeChangesNothing_data()
{
    test::addSchoolProviderRows();
}

void CodeMergeTest::secondMergeChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    merge(school, code("7"), code("9"));
    const QString histories = school.value(historiesQuery);

    // After the first merge code 7 has no rows left, so the same merge again must end without an
    // error and with an empty record.
    const ChangeRecord again = merge(school, code("7"), code("9"));
    QVERIFY(again.tables.empty());
    QVERIFY(again.before.empty());
    QCOMPARE(school.value(historiesQuery), histories);
}

void CodeMergeTest::equalCodesRefused_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("incorrect");
    QTest::addColumn<QString>("correct");
    addRowsPerProvider("the same code", QStringLiteral("7"), QStringLiteral("7"));
    // Codes are compared as numbers, not as typed text, so 007 and 7 are the same student. The two
    // rows after this one check the same for Persian digits with blanks and for a ten-digit code
    // with leading zeros.
    addRowsPerProvider("leading zeros", QStringLiteral("007"), QStringLiteral("7"));
    addRowsPerProvider("Persian digits and blanks", QStringLiteral(" ۷ "), QStringLiteral("7"));
    addRowsPerProvider("ten digits", QStringLiteral("0012345678"), QStringLiteral("12345678"));
}

void CodeMergeTest::equalCodesRefused()
{
    QFETCH(QString, provider);
    QFETCH(QString, incorrect);
    QFETCH(QString, correct);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    // Gives the ten-digit case a student of its own, since addTwoStudents only adds 7 and 9.
    school.exec(QStringLiteral("INSERT INTO dbo.Students (StudentCode, FirstName) VALUES (12345678, 'x')"));
    const QString students = school.value(studentsQuery);
    const QString histories = school.value(historiesQuery);

    // A preview must refuse equal codes just like the real merge.
    for (const bool preview : { true, false }) {
        try {
            merge(school, StudentCode::fromText(incorrect), StudentCode::fromText(correct), preview);
            QFAIL("equal codes merged");
        } catch (const Error &e) {
            // The message must name the code in the form that text() gives, whichever way it was
            // typed.
            QVERIFY2(e.message().contains(StudentCode::fromText(correct).text()), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("يكي است")), qPrintable(e.message()));
        }
    }
    QCOMPARE(school.value(studentsQuery), students);
    QCOMPARE(school.value(historiesQuery), histories);
    QVERIFY(!school.connection().db().inTransaction());
}

void CodeMergeTest::failureHalfWayChangesNothing_data()
{
    test::addSchoolProviderRows();
}

void CodeMergeTest::failureHalfWayChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    // The move of (7, 96) to code 9 now raises an error containing "boom", after Histories and
    // Students have been handled.
    school.failOnUpdate(QStringLiteral("ZMergeLate"));
    const QString students = school.value(studentsQuery);
    const QString histories = school.value(historiesQuery);
    const QString late = school.value(lateQuery);

    // The second pass needs the first to have restored everything: if the rows of 7 were gone, the
    // preview would find nothing to update and no error would come.
    for (const bool preview : { false, true }) {
        try {
            merge(school, code("7"), code("9"), preview);
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("boom")), qPrintable(e.message()));
        }
        QCOMPARE(school.value(studentsQuery), students);
        QCOMPARE(school.value(historiesQuery), histories);
        QCOMPARE(school.value(lateQuery), late);
        QVERIFY(!school.connection().db().inTransaction());
        // Asks the server for its own transaction count, as the connection's view of the
        // transaction might differ from it.
        if (school.onServer())
            QCOMPARE(school.value(QStringLiteral("SELECT @@TRANCOUNT")), QStringLiteral("0"));
    }
}

// A row written at the incorrect code while the merge runs (here by a
// trigger of the table's move; elsewhere another session between two
// statements): the merge does not report done with it left behind, names
// the table, and changes nothing.
void CodeMergeTest::rowLeftAtIncorrectCodeRefused()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    if (school.onServer()) {
        // The merge moves (7, 96) to (9, 96), and the trigger then inserts (7, 80), taking the old
        // code from the deleted table. The trigger fires on UPDATE only, so its own INSERT does
        // not set it off again.
        school.exec(QStringLiteral("CREATE TRIGGER leave_row ON dbo.ZMergeLate AFTER UPDATE AS"
                                   " INSERT INTO dbo.ZMergeLate SELECT StudentCode, 80 FROM deleted"));
    } else {
        // The SQLite form of the same trigger: OLD holds the row before the update, and the table
        // names inside carry no schema because SQLite does not accept one there.
        school.exec(QStringLiteral("CREATE TRIGGER dbo.leave_row AFTER UPDATE ON ZMergeLate BEGIN"
                                   " INSERT INTO ZMergeLate VALUES (OLD.StudentCode, 80); END"));
    }
    const QString histories = school.value(historiesQuery);
    const QString late = school.value(lateQuery);
    try {
        merge(school, code("7"), code("9"));
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY2(
            e.message().contains(QStringLiteral("ZMergeLate"), Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // The rows in Histories were already merged by then, so this shows that the check for
    // leftovers comes while the merge can still be undone.
    QCOMPARE(school.value(historiesQuery), histories);
    QCOMPARE(school.value(lateQuery), late);
}

void CodeMergeTest::previewChangesNothing_data()
{
    test::addSchoolProviderRows();
}

// The preview runs the very statements and rolls them back: it tells what
// the merge then does, and leaves every table as it was.
void CodeMergeTest::previewChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    const QString students = school.value(studentsQuery);
    const QString histories = school.value(historiesQuery);
    const QString late = school.value(lateQuery);

    const ChangeRecord preview = merge(school, code("7"), code("9"), true);
    QCOMPARE(preview.outcome, ChangeRecord::Outcome::Previewed);
    QCOMPARE(school.value(studentsQuery), students);
    QCOMPARE(school.value(historiesQuery), histories);
    QCOMPARE(school.value(lateQuery), late);
    QVERIFY(!school.connection().db().inTransaction());

    // Runs on the same rows the preview saw, which is why the checks above must come first: the
    // two records can only agree if the preview left nothing behind.
    const ChangeRecord done = merge(school, code("7"), code("9"));
    QCOMPARE(done.outcome, ChangeRecord::Outcome::Done);
    QCOMPARE(preview.tables.size(), done.tables.size());
    // Compares by index, so the preview must also list the tables in the same order as the merge.
    // The sizes are compared first to keep the index in range.
    for (size_t t = 0; t < done.tables.size(); ++t) {
        QCOMPARE(preview.tables[t].table, done.tables[t].table);
        QCOMPARE(preview.tables[t].deleted, done.tables[t].deleted);
        QCOMPARE(preview.tables[t].moved, done.tables[t].moved);
    }
    QCOMPARE(preview.before.size(), done.before.size());
    for (size_t b = 0; b < done.before.size(); ++b) {
        QCOMPARE(preview.before[b].kind, done.before[b].kind);
        QCOMPARE(preview.before[b].rows, done.before[b].rows);
    }
    // Shows that the second call really changed the data; otherwise two records of a merge that
    // did nothing would agree as well.
    QVERIFY(school.value(historiesQuery) != histories);
}

SABT_TEST(CodeMergeTest)
#include "tst_codemerge.moc"
