/*
 * Runs real changes on a fixture school through the change log, then undoes them and compares
 * snapshots of the tables. addSchool() and prepareKind() set the scene, runKind() makes one logged
 * change and returns its entry id, and runUndo() or undoError() takes that id back to the log. The
 * snapshots decide: a successful undo must restore the earlier one, a refused undo must leave the
 * latest one alone. Further tests cover newer work in the way, another database, a commit of
 * unknown outcome, entries with nothing to undo, and keys numbered by the server.
 */
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "converter/LocalReferenceFile.h"
#include "converter/ReferenceCopy.h"
#include "converter/ReferenceRestore.h"
#include "converter/ReferenceSteps.h"
#include "corrections/CodeMerge.h"
#include "corrections/NationalCodeConversion.h"
#include "corrections/StudentRemoval.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"
#include "students/Enrolment.h"
#include "students/StudentSave.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"
#include "support/StudentRecords.h"
#include "support/TableSnapshot.h"
#include "support/UndoSupport.h"
#include "tools/CourseGroupTransfer.h"
#include "tools/PhotoImport.h"
#include "undo/ChangeReversal.h"
#include "undo/ChangeUndo.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using sabt::test::exec;
using sabt::test::SchoolFixture;
using sabt::test::snapshot;
using sabt::test::undoError;
using sabt::test::writePhoto;

namespace {

StudentCode code(int value)
{
    return StudentCode::fromText(QString::number(value));
}

// Students 7, 9 and 11 enrolled in 95 period 1 (7 in 94 too), with distinct
// national codes; a photo of 9; student 13 not enrolled; course groups of
// 94 period 1 and one of 95 period 1.
void addSchool(SchoolFixture &school)
{
    // The national code is "00" followed by 40000000 plus the student code, so student 11 gets
    // "0040000011", ten digits. Once converted, that student's code is the number 40000011, which
    // a row of refusedOverNewerWork_data() relies on.
    for (int student : { 7, 9, 11, 13 }) {
        school.addStudent(student);
        exec(school, QStringLiteral("UPDATE dbo.Students SET NationalCode = ? WHERE StudentCode = ?"),
            { QStringLiteral("00%1").arg(40000000 + student), student });
    }
    // Merging 7 into 9 meets both cases here: the row of 94 is free to move, while 9 already has a
    // row for 95 period 1.
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3), (11, 95, 1, 1)"));
    // The length is given because the bytes are not plain text: two escaped bytes and ten
    // characters make 12. The space after \xd8 also ends the hex escape.
    exec(school, QStringLiteral("INSERT INTO dbo.StudentPhotos (StudentCode, StudentPhoto) VALUES (9, ?)"),
        { QByteArray("\xff\xd8 old photo", 12) });
    // Course 10 exists in both periods and course 11 in 94 alone, so a transfer from 94 to 95
    // meets a group already there and one it has to add. The NULL capacity checks that an empty
    // value survives being copied and undone.
    school.exec(QStringLiteral(
        "INSERT INTO dbo.CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode, GroupCode, TeacherName,"
        " Capacity, MajorCode) VALUES (12345, 94, 1, 10, 1, 'Kiani', 30, 5), (12345, 94, 1, 11, 2, 'Yaser',"
        " NULL, 5), (12345, 95, 1, 10, 1, 'Pishin', 40, 5)"));
}

// What a kind of change needs before it runs: photo files; a local
// reference file copied from the school, whose reference tables are then
// emptied but for one row.
void prepareKind(const QString &kind, SchoolFixture &school, const QString &folder)
{
    // Has to run before the "before" snapshot is taken, since for a restore it rewrites the
    // school's reference tables itself.
    SchoolConnection &connection = school.connection();
    if (kind == QLatin1String("photo import")) {
        // Files are named by student code. Student 9 has a photo already and 7 has none, so one
        // import both overwrites a row and adds one.
        writePhoto(QDir(folder).filePath(QStringLiteral("9.jpg")), Qt::darkCyan);
        writePhoto(QDir(folder).filePath(QStringLiteral("7.jpg")), Qt::darkRed);
    }
    if (kind != QLatin1String("restore"))
        return;
    school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, 'Tehran'), (2, NULL)"));
    school.exec(
        QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (10, 'Rey', 1)"));
    {
        // The inner block ends the life of this handle, so the file is let go before runKind()
        // opens it again.
        auto local = LocalReferenceFile::open(QDir(folder).filePath(LocalReferenceFile::fileName()));
        copyReferenceTables(connection, 1, allReferenceBoxes(), *local);
    }
    for (const RestorePair &pair : restorePairs(1))
        school.exec(QStringLiteral("DELETE FROM dbo.") + connection.dialect().quote(pair.destination));
    // Province 3 is not in the local file, which holds 1 and 2, so the restore meets a table that
    // is neither empty nor equal to its source.
    school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (3, 'Yazd')"));
}

// One change of the named kind on the school, through the log, after
// prepareKind(); returns its entry.
std::int64_t runKind(const QString &kind, SchoolFixture &school, ChangeLog &log, const QString &folder)
{
    SchoolConnection &connection = school.connection();
    // The restore takes the log itself instead of a gate, so it runs outside runLoggedChange().
    // Its entry is then the newest one, at the back of the list.
    if (kind == QLatin1String("restore")) {
        const QString path = QDir(folder).filePath(LocalReferenceFile::fileName());
        auto local = LocalReferenceFile::open(path);
        restoreReferenceTables(connection, 1, *local, path, {}, log);
        return log.entries().back().id;
    }
    const WorkingContext &context = school.context();
    // The false says that this is no preview. The lambda does the work and hands its commit to the
    // gate, and the record it returns describes what was changed.
    return runLoggedChange(
        connection, kind, {}, false,
        [&](ChangeGate &gate) -> ChangeRecord {
            // Some operations return their record and others fill this one through the pointer. A
            // kind that matches no branch returns it empty with the school untouched, which
            // everyKindUndone() catches by requiring a difference after the change.
            ChangeRecord record;
            if (kind == QLatin1String("merge"))
                return mergeStudentCodes(
                    connection, StudentCodeTables::read(connection), code(7), code(9), gate);
            if (kind == QLatin1String("national codes"))
                return convertToNationalCodes(connection, context, gate).record;
            if (kind == QLatin1String("complete removal"))
                return removeStudent(connection, 1, code(7), { true, true, true }, gate);
            if (kind == QLatin1String("period removal"))
                return removePeriod(connection, code(7), 94, 1, gate);
            if (kind == QLatin1String("course groups"))
                return transferCourseGroups(connection, 1, { 94, 1, 95, 1 }, gate);
            if (kind == QLatin1String("photo import"))
                return importPhotos(connection, 1, folder, gate).record;
            // The student codes pick the case: 11 already has a row for 95 period 1, so saving
            // overwrites it and cancelling deletes it, while 13 has none and gets a new one. Code
            // 21 is not in the school, so its row is created.
            if (kind == QLatin1String("registration save"))
                saveStudent(connection, context, code(7), test::filledStudentRecord(), false, gate, &record);
            else if (kind == QLatin1String("new student"))
                createStudentRow(connection, code(21), gate, &record);
            else if (kind == QLatin1String("enrolment save"))
                saveEnrolment(connection, context, code(11),
                    { 4, QStringLiteral("7"), 2, 1, QStringLiteral("12345") }, gate, &record);
            else if (kind == QLatin1String("enrolment of a new student"))
                saveEnrolment(connection, context, code(13),
                    { 1, QStringLiteral("5"), 1, 1, QStringLiteral("12345") }, gate, &record);
            else if (kind == QLatin1String("enrolment cancel"))
                cancelEnrolment(connection, context, code(11), gate, &record);
            return record;
        },
        log)
        .entry;
}

// The log's entry of that id.
JournalEntry entryOf(ChangeLog &log, std::int64_t id)
{
    // Reads the entries afresh on each call, so the state is the current one and not that of an
    // earlier copy.
    return findChange(log.entries(), id);
}

} // namespace

// Each test, and each data row, builds its own school and its own log in a new folder, so no entry
// or edit carries over. refusedEntries() counts on this when it names its entries 1 and 2.
class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindUndone_data();
    void everyKindUndone();
    void refusedOverNewerWork_data();
    void refusedOverNewerWork();
    void otherDatabaseRefused_data();
    void otherDatabaseRefused();
    void unknownChangeDecidedByItsRows_data();
    void unknownChangeDecidedByItsRows();
    void refusedEntries();
    void identityValuesKept_data() { test::addSchoolProviderRows(); }
    void identityValuesKept();
};

void UndoTest::everyKindUndone_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("kind");
    // These strings must match those compared in runKind() and prepareKind() letter for letter.
    // The provider is the inner loop, so each kind is tried on all providers before the next kind.
    for (const char *kind : { "merge", "national codes", "complete removal", "period removal",
             "course groups", "photo import", "restore", "registration save", "new student", "enrolment save",
             "enrolment of a new student", "enrolment cancel" }) {
        for (const QString &provider : test::schoolProviders())
            QTest::addRow("%s / %s", kind, qPrintable(provider)) << provider << QString::fromLatin1(kind);
    }
}

// Each kind of change, then its undo: every table as before the change. The
// undo previews first (nothing changes), says so when asked again, and is
// itself undone, which brings the change back.
void UndoTest::everyKindUndone()
{
    QFETCH(QString, provider);
    QFETCH(QString, kind);
    SchoolFixture school(1, provider);
    addSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("log")));
    const QString folder = dir.filePath(QStringLiteral("files"));
    // Made before prepareKind(), because opening a file for writing does not create the folders on
    // its path.
    QVERIFY(QDir().mkpath(folder));
    prepareKind(kind, school, folder);

    // Taken after the preparation, so that what prepareKind() changed belongs to the state the
    // undo must return to.
    const QStringList before = snapshot(school);
    const std::int64_t change = runKind(kind, school, log, folder);
    QCOMPARE(entryOf(log, change).state, QStringLiteral("done"));
    const QStringList after = snapshot(school);
    // Without a real difference the undo below would pass by doing nothing.
    QVERIFY(after != before);

    // The preview has to list the tables it would touch while the snapshot stays as the change
    // left it. Its table count is compared with that of the real undo further down.
    const LoggedChange preview = runUndo(school.connection(), change, true, log);
    QVERIFY(!preview.record.tables.empty());
    QCOMPARE(snapshot(school), after);

    const LoggedChange undo = runUndo(school.connection(), change, false, log);
    QCOMPARE(snapshot(school), before);
    const JournalEntry undone = entryOf(log, undo.entry);
    QCOMPARE(undone.operation, QStringLiteral("undo"));
    QCOMPARE(undone.state, QStringLiteral("done"));
    // The undo's entry stores the id of the change it took back, which ties the two entries
    // together in the log.
    QCOMPARE(undone.inputs.value(QStringLiteral("undoes")).toInteger(), change);
    QCOMPARE(undone.tables.size(), preview.record.tables.size());

    // The second attempt must fail, and its message must name the entry of the first undo so that
    // the user can find it.
    const QString again = undoError(school, change, log);
    QVERIFY2(again.contains(QString::number(undo.entry)), qPrintable(again));
    QCOMPARE(snapshot(school), before);

    // The undo is passed by its own entry id, like any other change. Taking it back must give
    // exactly the "after" snapshot, so the undo has to keep enough rows for its own reversal.
    runUndo(school.connection(), undo.entry, false, log);
    QCOMPARE(snapshot(school), after);
}

void UndoTest::refusedOverNewerWork_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("newerWork");
    QTest::addColumn<QString>("named"); // what the refusal names besides the table
    // Adds the case once per provider. The last argument is a list split at "|": "Histories|9|94"
    // asks for the table, the student code and the year, each somewhere in the message.
    const auto add = [](const char *name, const char *kind, const char *sql, const char *named) {
        for (const QString &provider : test::schoolProviders())
            QTest::addRow("%s / %s", name, qPrintable(provider))
                << provider << QString::fromLatin1(kind) << QString::fromUtf8(sql)
                << QString::fromUtf8(named);
    };
    // The merge moved this row from code 7 to 9, so the undo would have to carry a grade it never
    // recorded back to 7.
    add("a moved row edited", "merge",
        "UPDATE dbo.Histories SET Grade = 9 WHERE StudentCode = 9 AND Timeyear = 94", "Histories|9|94");
    add("a row added for the old code", "merge",
        "INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES (7, 93, 1, 1)",
        "Histories|7|93");
    // The removal's undo wants to insert student 7 again, but the key is taken by the newly
    // registered one.
    add("a removed student registered again", "complete removal",
        "INSERT INTO dbo.Students (StudentCode, FirstName) VALUES (7, 'Taze')", "Students|7");
    add("an overwritten photo replaced again", "photo import",
        "UPDATE dbo.StudentPhotos SET StudentPhoto = NULL WHERE StudentCode = 9", "StudentPhotos|9");
    add("an added group edited", "course groups",
        "UPDATE dbo.CourseGroups SET Capacity = 1 WHERE TimeYear = 95 AND CourseCode = 11",
        "CourseGroups|CourseCode = 11");
    // Student 11 carries the code 40000011 after the conversion, so the row is deleted under the
    // new code; under 11 there is nothing left to delete.
    add("a converted student's row deleted", "national codes",
        "DELETE FROM dbo.Histories WHERE StudentCode = 40000011", "Histories|40000011");
    add("a restored region edited", "restore", "UPDATE dbo.Regions SET Name = 'Ray' WHERE RegionCode = 10",
        "Regions|RegionCode = 10");
    // Here the row is gone instead of altered: the undo cannot find what the change left behind,
    // and just the table's name is required of the message.
    add("a restored province deleted", "restore", "DELETE FROM dbo.Ostans WHERE OstanCode = 2", "Ostans");
    add("an added group deleted", "course groups",
        "DELETE FROM dbo.CourseGroups WHERE TimeYear = 95 AND CourseCode = 11", "CourseGroups");
}

// Work done after the change that the undo would write over: the undo is
// refused, naming the table, the student code and the key, and nothing
// changes; the refusal is in the log.
void UndoTest::refusedOverNewerWork()
{
    QFETCH(QString, provider);
    QFETCH(QString, kind);
    QFETCH(QString, newerWork);
    QFETCH(QString, named);
    SchoolFixture school(1, provider);
    addSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    prepareKind(kind, school, dir.path());
    const std::int64_t change = runKind(kind, school, log, dir.path());
    school.exec(newerWork);
    // Taken after the newer work, because a refusal must keep that work as well as the change
    // itself.
    const QStringList newer = snapshot(school);

    const QString error = undoError(school, change, log);
    // Each part is searched for on its own and without regard to case, so the wording and order of
    // the message may change as long as the facts stay in it.
    for (const QString &part : named.split(QLatin1Char('|')))
        QVERIFY2(error.contains(part, Qt::CaseInsensitive), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("چيزي تغيير نكرد")), qPrintable(error));
    QCOMPARE(snapshot(school), newer);
    // The refused attempt is itself an entry, the newest, with the same text the caller got. The
    // log thus also tells of undos that changed nothing.
    const JournalEntry refused = log.entries().back();
    QCOMPARE(refused.operation, QStringLiteral("undo"));
    QCOMPARE(refused.state, QStringLiteral("failed"));
    QCOMPARE(refused.error, error);
}

void UndoTest::otherDatabaseRefused_data()
{
    test::addSchoolProviderRows();
}

// A change is undone on its own database only: another of another name, or
// of the same name in another folder, is refused and left as it was.
void UndoTest::otherDatabaseRefused()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const std::int64_t change = runKind(QStringLiteral("merge"), school, log, dir.path());
    const QStringList merged = snapshot(school);

    // Kind 2 gives a database of another name, although its rows are the same as the first
    // school's. Matching rows alone must therefore not be enough for the undo to run.
    SchoolFixture other(2, provider);
    addSchool(other);
    const QStringList untouched = snapshot(other);
    QVERIFY(undoError(other, change, log).contains(QStringLiteral("نه بر")));
    QCOMPARE(snapshot(other), untouched);
    // Same kind and so the same name, but another folder. The case rests on a database being a
    // file in a folder, so it is not run for mssql.
    if (provider != QLatin1String("mssql")) {
        SchoolFixture sameName(1, provider);
        addSchool(sameName);
        QVERIFY(undoError(sameName, change, log).contains(QStringLiteral("نه بر")));
    }
    // The refusals must also leave alone the school the change does belong to.
    QCOMPARE(snapshot(school), merged);
}

void UndoTest::unknownChangeDecidedByItsRows_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("committed");
    for (const QString &provider : test::schoolProviders()) {
        QTest::addRow("committed / %s", qPrintable(provider)) << provider << true;
        QTest::addRow("never committed / %s", qPrintable(provider)) << provider << false;
    }
}

// A change whose commit was never learned (unknown) is undone when its rows
// are there as it left them, and refused as never having reached the
// database, with nothing changed, when the database never had it.
void UndoTest::unknownChangeDecidedByItsRows()
{
    QFETCH(QString, provider);
    QFETCH(bool, committed);
    SchoolFixture school(1, provider);
    addSchool(school);
    const QStringList before = snapshot(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());

    // The merge's rows go into the journal, then the commit is lost or never
    // made: the entry is unknown either way.
    struct LostCommit : ChangeGate {
        // Stands in for the log's own gate. It copies the rows, which are lent by reference, and
        // then commits or leaves the transaction uncommitted as the data row asks. Each call
        // replaces the earlier rows, so it suits a change that commits once.
        bool commits = false;
        std::vector<TableRows> rows;
        void commit(db::Transaction &transaction, const std::vector<TableRows> &kept) override
        {
            rows = kept;
            if (commits)
                transaction.commit();
        }
    } gate;
    gate.commits = committed;
    SchoolConnection &connection = school.connection();
    ChangeRecord stamp;
    // The entry is written by hand below, so it needs the server and database names of this
    // school: an undo is refused when they are another's.
    stamp.operation = QStringLiteral("merge");
    stamp.server = connection.serverName();
    stamp.database = connection.databaseName();
    mergeStudentCodes(connection, StudentCodeTables::read(connection), code(7), code(9), gate);
    {
        // The journal gets the entry first, then its rows as part 1, and last the mark that the
        // outcome of that part is unknown. The handle is closed at the end of the block, before
        // the entries are read.
        auto journal = log.open();
        const std::int64_t entry = journal->begin(stamp, QStringLiteral("2026-12-17T08:00:00.000Z"), {});
        journal->writePart(entry, 1, gate.rows);
        journal->partUnknown(entry);
    }
    const JournalEntry unknown = log.entries().back();
    QCOMPARE(unknown.state, QStringLiteral("unknown"));
    // What the lost commit left: the merged rows in one case, the old ones in the other. A refusal
    // must not alter either.
    const QStringList left = snapshot(school);

    // The journal looks the same in both cases, so only the rows in the database can decide. An
    // empty text means the undo went through; the refusal says that the change never reached the
    // database.
    const QString error = undoError(school, unknown.id, log);
    if (committed) {
        QCOMPARE(error, QString());
        QCOMPARE(snapshot(school), before);
    } else {
        QVERIFY2(error.contains(QStringLiteral("هرگز به پايگاه داده نرسيد")), qPrintable(error));
        QCOMPARE(snapshot(school), left);
    }
}

// What cannot be undone says why: an id the log lacks, a preview, a change
// that changed nothing.
void UndoTest::refusedEntries()
{
    SchoolFixture school(1);
    addSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    SchoolConnection &connection = school.connection();
    // Becomes entry 1. The preview is asked for twice, from the log by the true before the lambda
    // and from the merge by its last argument, and the two have to agree.
    runLoggedChange(
        connection, QStringLiteral("merge"), {}, true,
        [&](ChangeGate &gate) {
            return mergeStudentCodes(
                connection, StudentCodeTables::read(connection), code(7), code(9), gate, true);
        },
        log);
    // Becomes entry 2. The school has no student 70, so the merge finds no rows to move, yet it is
    // logged as a real change.
    runLoggedChange(
        connection, QStringLiteral("merge"), {}, false,
        [&](ChangeGate &gate) {
            return mergeStudentCodes(
                connection, StudentCodeTables::read(connection), code(70), code(9), gate);
        },
        log);
    const QStringList before = snapshot(school);
    // Three different reasons, told apart by their Persian text: the id is not in the journal, the
    // entry was a preview, and the change altered no row.
    QVERIFY(undoError(school, 99, log).contains(QStringLiteral("در دفتر تغييرات نيست")));
    QVERIFY(undoError(school, 1, log).contains(QStringLiteral("پيش‌نمايش")));
    QVERIFY(undoError(school, 2, log).contains(QStringLiteral("رديفي را تغيير نداد")));
    QCOMPARE(snapshot(school), before);
}

// Rows of a table whose key the server numbers come back with their own
// numbers (SQL Server takes them only while the session allows it).
void UndoTest::identityValuesKept()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    school.addStudent(9);
    // The table is made by the test with a key the database hands out, written as IDENTITY for SQL
    // Server and as AUTOINCREMENT otherwise. Its StudentCode column is what lets the removal find
    // its rows.
    school.exec(school.onServer()
            ? QStringLiteral(
                "CREATE TABLE dbo.Notes (NoteId int IDENTITY(1,1) PRIMARY KEY, StudentCode bigint,"
                " Note nvarchar(20))")
            : QStringLiteral(
                "CREATE TABLE dbo.Notes (NoteId INTEGER PRIMARY KEY AUTOINCREMENT, StudentCode bigint,"
                " Note nvarchar(20))"));
    // Inserted one at a time so that the numbers are known: 'a' gets 1, 'b' gets 2 and 'c' gets 3.
    school.exec(QStringLiteral("INSERT INTO dbo.Notes (StudentCode, Note) VALUES (7, 'a')"));
    school.exec(QStringLiteral("INSERT INTO dbo.Notes (StudentCode, Note) VALUES (9, 'b')"));
    school.exec(QStringLiteral("INSERT INTO dbo.Notes (StudentCode, Note) VALUES (7, 'c')"));
    const QStringList before = snapshot(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    SchoolConnection &connection = school.connection();
    const std::int64_t removal = runLoggedChange(
        connection, QStringLiteral("remove-student"), {}, false,
        [&](ChangeGate &gate) { return removeStudent(connection, 3, code(7), {}, gate); }, log)
                                     .entry;
    // Removing student 7 takes notes 1 and 3 and leaves 2. Plain inserts would give the returning
    // rows new numbers, and the snapshot below would differ.
    QCOMPARE(school.value(QStringLiteral("SELECT NoteId FROM dbo.Notes")), QStringLiteral("2"));
    runUndo(connection, removal, false, log);
    QCOMPARE(snapshot(school), before);
    // After the undo the numbering must go on from where it was: 1 to 3 are in use, so the next
    // note gets 4. Putting old numbers back must neither reset the counter nor push it ahead.
    school.exec(QStringLiteral("INSERT INTO dbo.Notes (StudentCode, Note) VALUES (9, 'd')"));
    QCOMPARE(
        school.value(QStringLiteral("SELECT NoteId FROM dbo.Notes WHERE Note = 'd'")), QStringLiteral("4"));
}

SABT_TEST(UndoTest)
#include "tst_undo.moc"
