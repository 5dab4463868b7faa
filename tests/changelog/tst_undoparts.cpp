#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "corrections/CodeMerge.h"
#include "corrections/NationalCodeConversion.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"
#include "support/TableSnapshot.h"
#include "tools/PhotoImport.h"
#include "undo/ChangeUndo.h"

#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace sabt;
using sabt::test::SchoolFixture;
using sabt::test::snapshot;

namespace {

void exec(SchoolFixture &school, const QString &sql, const std::vector<QVariant> &values)
{
    auto statement = school.connection().prepare(sql);
    for (size_t i = 0; i < values.size(); ++i)
        statement->bindValue(int(i) + 1, values[i]);
    statement->exec();
}

// Students 7, 9 and 11 enrolled in 95 period 1 (7 in 94 too), whose national
// codes collide: 7's is 9's code, and 9 and 11 share one. Converted in list
// order, 7's row of 95 collides with 9's and 11's with the one 9 took, so
// that the run both deletes and moves rows of one code. Student 13 has no
// row of 95 and no photo.
void addCollidingSchool(SchoolFixture &school)
{
    const std::pair<int, const char *> students[]
        = { { 7, "9" }, { 9, "0040000011" }, { 11, "0040000011" }, { 13, "0040000013" } };
    for (const auto &[student, national] : students) {
        school.addStudent(student);
        exec(school, QStringLiteral("UPDATE dbo.Students SET NationalCode = ? WHERE StudentCode = ?"),
            { QString::fromLatin1(national), student });
    }
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3), (11, 95, 1, 1)"));
}

StudentCode code(int value)
{
    return StudentCode::fromText(QString::number(value));
}

std::int64_t convert(SchoolFixture &school, ChangeLog &log)
{
    SchoolConnection &connection = school.connection();
    return runLoggedChange(
        connection, QStringLiteral("national-codes"), {}, false,
        [&](ChangeGate &gate) { return convertToNationalCodes(connection, school.context(), gate).record; },
        log)
        .entry;
}

std::int64_t merge(SchoolFixture &school, ChangeLog &log, int incorrect, int correct)
{
    SchoolConnection &connection = school.connection();
    return runLoggedChange(
        connection, QStringLiteral("merge"), {}, false,
        [&](ChangeGate &gate) {
            return mergeStudentCodes(
                connection, StudentCodeTables::read(connection), code(incorrect), code(correct), gate);
        },
        log)
        .entry;
}

// The error an undo ends with; empty when it ran.
QString undoError(SchoolFixture &school, std::int64_t id, ChangeLog &log)
{
    try {
        runUndo(school.connection(), id, false, log);
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

void writePhoto(const QString &path, Qt::GlobalColor color)
{
    QImage image(160, 190, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "JPEG"));
}

#ifdef Q_OS_UNIX
// Runs work in a child process, which the hook stops with SIGKILL when it is
// called for the nth time; true when the child was stopped so.
bool stoppedAt(int nth, bool afterCommit, const std::function<void()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        auto calls = std::make_shared<int>(0);
        const auto hook = [calls, nth] {
            if (++*calls == nth)
                raise(SIGKILL);
        };
        if (afterCommit)
            setAfterCommitHook(hook);
        else
            setBeforeCommitHook(hook);
        try {
            work();
        } catch (...) {
            _exit(2);
        }
        _exit(1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

} // namespace

class UndoPartsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { setConversionBatchMilliseconds(-1); }

    void collidingCodesUndone_data();
    void collidingCodesUndone();
    void photoStoredTwiceUndone_data() { test::addSchoolProviderRows(); }
    void photoStoredTwiceUndone();
    void rowAddedWhereKeylessRowsReturnRefused_data() { test::addSchoolProviderRows(); }
    void rowAddedWhereKeylessRowsReturnRefused();
    void stoppedRunUndonePartByPart_data();
    void stoppedRunUndonePartByPart();
    void stoppedUndoThatCommittedIsDone_data() { test::addSchoolProviderRows(); }
    void stoppedUndoThatCommittedIsDone();
    void damagedJournalRefused_data();
    void damagedJournalRefused();
};

void UndoPartsTest::collidingCodesUndone_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<bool>("setPerBatch");
    test::addRowsPerProvider("one batch", false);
    test::addRowsPerProvider("a batch per set", true);
}

// National codes that collide with each other and with a listed student's
// code: the run deletes rows of a code before it moves others into it. Its
// undo gives every table back row for row, and the undo of the undo the
// converted tables.
void UndoPartsTest::collidingCodesUndone()
{
    QFETCH(QString, provider);
    QFETCH(bool, setPerBatch);
    if (setPerBatch)
        setConversionBatchMilliseconds(0);
    SchoolFixture school(1, provider);
    addCollidingSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const QStringList before = snapshot(school);

    const std::int64_t run = convert(school, log);
    const JournalEntry converted = findChange(log.entries(), run);
    QCOMPARE(converted.state, QStringLiteral("done"));
    QVERIFY(converted.parts >= (setPerBatch ? 3 : 1));
    const QStringList after = snapshot(school);
    QVERIFY(after != before);
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.Histories WHERE StudentCode = 40000011")),
        QStringLiteral("2"));

    const LoggedChange undo = runUndo(school.connection(), run, false, log);
    QCOMPARE(snapshot(school), before);
    QVERIFY(undo.record.notes.isEmpty());
    runUndo(school.connection(), undo.entry, false, log);
    QCOMPARE(snapshot(school), after);
}

// Two files for one student without a photo: the first adds the row, the
// second overwrites it. The undo writes the first photo back, then removes
// the row; its own undo stores the second again.
void UndoPartsTest::photoStoredTwiceUndone()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(13);
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("log")));
    const QString folder = dir.filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(folder));
    writePhoto(QDir(folder).filePath(QStringLiteral("013.jpg")), Qt::darkRed);
    writePhoto(QDir(folder).filePath(QStringLiteral("13.jpg")), Qt::darkCyan);
    const QStringList before = snapshot(school);

    SchoolConnection &connection = school.connection();
    const LoggedChange import = runLoggedChange(
        connection, QStringLiteral("photos-import"), {}, false,
        [&](ChangeGate &gate) { return importPhotos(connection, 1, folder, gate).record; }, log);
    QCOMPARE(import.record.committed.value(QStringLiteral("stored")).toInt(), 2);
    const QStringList after = snapshot(school);
    QVERIFY(after != before);

    const LoggedChange undo = runUndo(connection, import.entry, false, log);
    QCOMPARE(snapshot(school), before);
    runUndo(connection, undo.entry, false, log);
    QCOMPARE(snapshot(school), after);
}

// A table without a primary key: the merge deletes the incorrect code's rows
// when the correct code has any. A row like a deleted one written at the old
// code since then is not written again beside it: the undo is refused.
void UndoPartsTest::rowAddedWhereKeylessRowsReturnRefused()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    school.addStudent(9);
    school.exec(
        QStringLiteral("CREATE TABLE dbo.Remarks (StudentCode bigint NOT NULL, Remark nvarchar(40))"));
    exec(school, QStringLiteral("INSERT INTO dbo.Remarks (StudentCode, Remark) VALUES (7, ?), (9, ?)"),
        { QStringLiteral("كوشا"), QStringLiteral("پيگير") });
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const std::int64_t run = merge(school, log, 7, 9);
    exec(school, QStringLiteral("INSERT INTO dbo.Remarks (StudentCode, Remark) VALUES (7, ?)"),
        { QStringLiteral("كوشا") });
    const QStringList newer = snapshot(school);

    const QString error = undoError(school, run, log);
    QVERIFY2(
        error.contains(QStringLiteral("Remarks"), Qt::CaseInsensitive) && error.contains(QStringLiteral("7")),
        qPrintable(error));
    QCOMPARE(snapshot(school), newer);
}

void UndoPartsTest::stoppedRunUndonePartByPart_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("stoppedAtPart");
    test::addRowsPerProvider("at its last part", 3);
    test::addRowsPerProvider("at its first part", 1);
}

// A run stopped by SIGKILL before a part's commit: the log tells what its
// committed parts converted; its undo reverses them and says that the part
// in doubt never reached the database. A run none of whose parts committed
// is reported as such.
void UndoPartsTest::stoppedRunUndonePartByPart()
{
#ifndef Q_OS_UNIX
    QSKIP("stops a forked process");
#else
    QFETCH(QString, provider);
    QFETCH(int, stoppedAtPart);
    setConversionBatchMilliseconds(0);
    SchoolFixture school(1, provider);
    addCollidingSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const QStringList before = snapshot(school);

    QVERIFY(stoppedAt(stoppedAtPart, false, [&] {
        std::unique_ptr<SchoolConnection> connection = school.database().open();
        runLoggedChange(
            *connection, QStringLiteral("national-codes"), {}, false,
            [&](ChangeGate &gate) {
                return convertToNationalCodes(*connection, school.context(), gate).record;
            },
            log);
    }));
    const JournalEntry stopped = log.entries().back();
    QCOMPARE(stopped.state, QStringLiteral("unknown"));
    QCOMPARE(stopped.parts, std::int64_t(stoppedAtPart - 1));
    QCOMPARE(stopped.committed.value(QStringLiteral("converted")).toInt(), stoppedAtPart - 1);
    QCOMPARE(stopped.tables.empty(), stoppedAtPart == 1);
    QCOMPARE(stopped.toJson()
                 .value(QStringLiteral("committed"))
                 .toObject()
                 .value(QStringLiteral("converted"))
                 .toInt(),
        stoppedAtPart - 1);

    if (stoppedAtPart == 1) {
        const QString error = undoError(school, stopped.id, log);
        QVERIFY2(error.contains(QStringLiteral("هرگز به پايگاه داده نرسيد")), qPrintable(error));
        QCOMPARE(snapshot(school), before);
        return;
    }
    QVERIFY(snapshot(school) != before);
    const LoggedChange undo = runUndo(school.connection(), stopped.id, false, log);
    QCOMPARE(snapshot(school), before);
    QCOMPARE(undo.record.notes.size(), qsizetype(1));
    QVERIFY2(undo.record.notes.front().contains(QString::number(stoppedAtPart)),
        qPrintable(undo.record.notes.front()));
#endif
}

// An undo stopped by SIGKILL after its commit reads as done, and the change
// it reversed as undone by it.
void UndoPartsTest::stoppedUndoThatCommittedIsDone()
{
#ifndef Q_OS_UNIX
    QSKIP("stops a forked process");
#else
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addCollidingSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const QStringList before = snapshot(school);
    const std::int64_t run = merge(school, log, 7, 9);

    QVERIFY(stoppedAt(1, true, [&] {
        std::unique_ptr<SchoolConnection> connection = school.database().open();
        runUndo(*connection, run, false, log);
    }));
    QCOMPARE(snapshot(school), before);
    const std::vector<JournalEntry> entries = log.entries();
    const JournalEntry undo = entries.back();
    QCOMPARE(undo.operation, QStringLiteral("undo"));
    QCOMPARE(undo.state, QStringLiteral("done"));
    QCOMPARE(undoneBy(entries, run), undo.id);
    const QString again = undoError(school, run, log);
    QVERIFY2(again.contains(QStringLiteral("پيش‌تر")) && again.contains(QString::number(undo.id)),
        qPrintable(again));
#endif
}

void UndoPartsTest::damagedJournalRefused_data()
{
    QTest::addColumn<QString>("damage");
    const auto add
        = [](const char *name, const char *sql) { QTest::addRow("%s", name) << QString::fromLatin1(sql); };
    add("a deleted row's cells emptied", "update change_blocks set cells = X'80' where kind = 'deleted'");
    add("a block removed",
        "delete from change_blocks where position = (select max(position) from change_blocks)");
    add("a kind not known", "update change_blocks set kind = 'bogus' where position = 1");
    add("a row count changed", "update change_blocks set row_count = row_count + 1 where position = 1");
    add("cells that are no CBOR", "update change_blocks set cells = X'ff00' where position = 1");
    add("row digests cut short",
        "update change_blocks set digests = substr(digests, 1, 3) where position = 1");
    add("columns that are no list", "update change_blocks set columns = 'x' where position = 1");
    add("a block's digest replaced", "update change_blocks set digest = X'00' where position = 1");
    add("a deleted row's value edited", "");
}

// A journal entry damaged on disk: the undo refuses it before writing,
// names the journal, and shows no program or driver text.
void UndoPartsTest::damagedJournalRefused()
{
    QFETCH(QString, damage);
    SchoolFixture school(1);
    addCollidingSchool(school);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const std::int64_t run = merge(school, log, 7, 9);
    {
        db::SqliteConnection journal(log.journalPath(), true);
        if (!damage.isEmpty()) {
            journal.execute(damage);
        } else {
            // The value edited, the block's bytes re-encoded as they were written.
            auto read = journal.prepare(QStringLiteral(
                "select rowid, cells from change_blocks where kind = 'deleted' order by rowid limit 1"));
            QVERIFY(read->next());
            const std::int64_t block = read->int64(0);
            QCborArray rows = QCborValue::fromCbor(read->bytes(1)).toArray();
            read.reset();
            QCborArray row = rows.at(0).toArray();
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (row.at(i).isInteger() && row.at(i).toInteger() == 2)
                    row[i] = 8;
            }
            rows[0] = row;
            auto write
                = journal.prepare(QStringLiteral("update change_blocks set cells = ? where rowid = ?"));
            write->bindAll(rows.toCborValue().toCbor(), block);
            write->exec();
        }
    }
    const QStringList merged = snapshot(school);

    const QString error = undoError(school, run, log);
    QVERIFY2(error.contains(QStringLiteral("آسيب ديده")), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(log.journalPath())), qPrintable(error));
    for (const char *foreign : { "vector", "Statement", "expects", "std::" })
        QVERIFY2(!error.contains(QLatin1StringView(foreign)), qPrintable(error));
    QCOMPARE(snapshot(school), merged);
}

SABT_TEST(UndoPartsTest)
#include "tst_undoparts.moc"
