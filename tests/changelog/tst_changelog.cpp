/*
 * Tests the change journal: what an entry and its rows hold when read back, and what becomes of a
 * change when the journal cannot be written, the commit fails or the process dies. Some tests
 * drive an open journal directly, in the order it expects: begin an entry, write a numbered part,
 * report that part committed or unknown, then finish. Others send a real operation through
 * runLoggedChange on a fixture school and compare the tables with text read beforehand. Results
 * are read back through ChangeLog as entries and as blocks of rows. The before-commit hook is
 * state outside the tests, so setting it affects later logged changes in the same process.
 */
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "changelog/RowsBefore.h"
#include "corrections/CodeMerge.h"
#include "corrections/StudentRemoval.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"
#include "support/TestDatabase.h"
#include "tools/PhotoImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace sabt;
using sabt::test::SchoolFixture;

// Lets an Outcome be a column of test data. The macro has to stand at global scope, so it sits
// above the unnamed namespace.
Q_DECLARE_METATYPE(sabt::ChangeRecord::Outcome)

namespace {

// The values are awkward on purpose of the checks: a backslash and a comma in the server name, and
// Persian digits in one input. The tests pass an equal record to begin and to finish.
ChangeRecord sampleRecord(ChangeRecord::Outcome outcome = ChangeRecord::Outcome::Done)
{
    ChangeRecord record;
    record.operation = QStringLiteral("merge");
    record.server = QStringLiteral("SCHOOL\\SQLEXPRESS,1433");
    record.database = QStringLiteral("Niro12345");
    record.inputs = QJsonObject { { QStringLiteral("incorrect"), QStringLiteral("1001") },
        { QStringLiteral("correct"), QStringLiteral("۲۰۰۲") } };
    // The numbers after a table's name are rows deleted, moved and written: Histories 1, 2, 0 is
    // read back in entryHoldsEveryField as deleted 1, moved 2, written 0.
    record.tables = { { QStringLiteral("Histories"), 1, 2, 0 }, { QStringLiteral("Students"), 1, 0, 3 } };
    record.outcome = outcome;
    return record;
}

// Two rows, the second with a null name. Tests that count kept rows rely on the two: each part
// made of these rows adds 2 to rowsKept.
TableRows sampleRows()
{
    return TableRows(QStringLiteral("Histories"), { QStringLiteral("StudentCode"), QStringLiteral("Name") },
        { { QVariant::fromValue<qint64>(1001), QStringLiteral("علی") },
            { QVariant::fromValue<qint64>(1001), QVariant() } });
}

// Fixes the variant's type to 64 bits whatever the literal's own type, so that 7 and 4012345678,
// which is too large for a signed 32-bit integer, are held alike.
QVariant number(qint64 value)
{
    return QVariant::fromValue<qint64>(value);
}

// The values of rows as "type:value" texts, so that a value read back with
// another type (a number as text, a null as empty text) shows.
QStringList typedValues(const std::vector<std::vector<QVariant>> &rows)
{
    QStringList values;
    for (const auto &row : rows) {
        for (const QVariant &value : row) {
            // Null is tested before the type, since toString would turn it into empty text. Bytes
            // are written as hex because they may hold zeros or be no text at all: the bytes 00 ff
            // give "bytes:00ff".
            if (value.isNull())
                values << QStringLiteral("null");
            else if (value.typeId() == QMetaType::QByteArray)
                values << QStringLiteral("bytes:") + QString::fromLatin1(value.toByteArray().toHex());
            else
                values << QStringLiteral("%1:%2").arg(
                    QString::fromLatin1(value.typeName()), value.toString());
        }
    }
    return values;
}

// Two students, 7 and 9, with rows in Students and Histories.
void addTwoStudents(SchoolFixture &school)
{
    // Both students have a row for Timeyear 95, TimeDore 1, with Grades 2 and 3, while the row for
    // 94 is student 7's alone. A merge of 7 into 9 thus meets one row with a counterpart and one
    // without.
    school.addStudent(7);
    school.addStudent(9);
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3)"));
}

// The first three columns tell the fixture's rows apart, so sorting by them gives a fixed order
// and two readings can be compared as text.
const QString everyRow = QStringLiteral(
    "SELECT h.StudentCode, h.Timeyear, h.TimeDore, h.Grade FROM dbo.Histories h ORDER BY 1, 2, 3");

// One change of each kind the journal must hold before the commit, run on
// the fixture through the log.
LoggedChange runOperation(
    const QString &operation, SchoolFixture &school, ChangeLog &log, const QString &folder)
{
    // The operation runs inside the callback and is handed the gate that runLoggedChange supplies.
    // A name that is neither "merge" nor "remove-student" falls through to the photo import, the
    // one branch that uses the folder; a merge can therefore be given an empty one.
    SchoolConnection &connection = school.connection();
    return runLoggedChange(
        connection, operation, {}, false,
        [&](ChangeGate &gate) -> ChangeRecord {
            if (operation == QLatin1String("merge"))
                return mergeStudentCodes(connection, StudentCodeTables::read(connection),
                    StudentCode::fromText(QStringLiteral("7")), StudentCode::fromText(QStringLiteral("9")),
                    gate);
            if (operation == QLatin1String("remove-student"))
                return removeStudent(
                    connection, 1, StudentCode::fromText(QStringLiteral("7")), { true, true, true }, gate);
            return importPhotos(connection, 1, folder, gate).record;
        },
        log);
}

// Returns nothing because QVERIFY leaves the enclosing function with a bare return, which a
// function with a result could not compile.
void writePhoto(const QString &path)
{
    QImage image(160, 190, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "JPEG"));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data is called first to
// fill the rows for the slot of the same name.
class ChangeLogTest : public QObject {
    Q_OBJECT
private slots:
    void entryHoldsEveryField();
    void outcomes_data();
    void outcomes();
    void journalKeepsEveryColumn_data();
    void journalKeepsEveryColumn();
    void rowsKeptByKind();
    void digest_data();
    void digest();
    void filesReadableByTheUserOnly();
    void unwritableJournalRefusesTheChange_data();
    void unwritableJournalRefusesTheChange();
    void killedBeforeTheCommitIsUnknown_data();
    void killedBeforeTheCommitIsUnknown();
    void failedCommitDropsThePart();
    void concurrentWritersKeepEveryEntry();
    void newJournalWaitsForAnotherProgramsWrite();
};

void ChangeLogTest::entryHoldsEveryField()
{
    // The folder does not exist yet: reading a journal that was never made gives no entries rather
    // than an error, and open() then makes what is needed.
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("new/folder")));
    QCOMPARE(log.entries().size(), size_t(0));
    // One millisecond early, as a margin below the time that the entry will carry, which is cut to
    // whole milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    {
        // The journal is released at the end of this block, so the entry below is read from what
        // was stored and not from an object still open.
        auto journal = log.open();
        const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        const std::int64_t id = journal->begin(sampleRecord(), time, QStringLiteral("مدیر"));
        journal->finish(id, sampleRecord());
    }

    const std::vector<JournalEntry> entries = log.entries();
    QCOMPARE(entries.size(), size_t(1));
    const QJsonObject line = entries[0].toJson();
    const QString time = line.value(QStringLiteral("time")).toString();
    // The stored time must be UTC with exactly three decimals and a closing Z, the form that
    // ISODateWithMs gives for a UTC time.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                 .match(time)
                 .hasMatch(),
        qPrintable(time));
    const QDateTime logged = QDateTime::fromString(time, Qt::ISODateWithMs);
    QVERIFY(logged >= before && logged <= QDateTime::currentDateTimeUtc());
    QCOMPARE(line.value(QStringLiteral("id")).toInteger(), 1);
    QCOMPARE(line.value(QStringLiteral("user")).toString(), QStringLiteral("مدیر"));
    QCOMPARE(line.value(QStringLiteral("server")).toString(), QStringLiteral("SCHOOL\\SQLEXPRESS,1433"));
    QCOMPARE(line.value(QStringLiteral("database")).toString(), QStringLiteral("Niro12345"));
    QCOMPARE(line.value(QStringLiteral("operation")).toString(), QStringLiteral("merge"));
    QCOMPARE(line.value(QStringLiteral("inputs")).toObject(), sampleRecord().inputs);
    // QJsonObject keeps its keys sorted, which is why "deleted" comes before "table" in the
    // expected text, whatever order they were set in.
    QCOMPARE(QJsonDocument(line.value(QStringLiteral("tables")).toArray()).toJson(QJsonDocument::Compact),
        QByteArray("[{\"deleted\":1,\"moved\":2,\"table\":\"Histories\",\"written\":0},"
                   "{\"deleted\":1,\"moved\":0,\"table\":\"Students\",\"written\":3}]"));
    QCOMPARE(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    // No part was written, so no rows are kept, and the error key is absent altogether rather than
    // empty for a change that did not fail.
    QCOMPARE(line.value(QStringLiteral("rowsKept")).toInteger(), 0);
    QVERIFY(!line.contains(QStringLiteral("error")));
}

void ChangeLogTest::outcomes_data()
{
    QTest::addColumn<ChangeRecord::Outcome>("outcome");
    QTest::addColumn<bool>("partLeftPending");
    QTest::addColumn<QString>("state");
    QTest::newRow("done") << ChangeRecord::Outcome::Done << false << "done";
    QTest::newRow("previewed") << ChangeRecord::Outcome::Previewed << false << "previewed";
    QTest::newRow("failed, with what it committed") << ChangeRecord::Outcome::Failed << false << "failed";
    QTest::newRow("cancelled") << ChangeRecord::Outcome::Cancelled << false << "cancelled";
    // The same outcome as the first row, Done, but with a second part whose commit was left open:
    // the state must follow the part and not the outcome passed to finish.
    QTest::newRow("a commit nobody knows the end of is never done")
        << ChangeRecord::Outcome::Done << true << "unknown";
}

void ChangeLogTest::outcomes()
{
    QFETCH(ChangeRecord::Outcome, outcome);
    QFETCH(bool, partLeftPending);
    QFETCH(QString, state);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    {
        auto journal = log.open();
        const std::int64_t id
            = journal->begin(sampleRecord(), QStringLiteral("2026-01-01T00:00:00.000Z"), {});
        // Part 1 goes the whole way, written and then reported committed, so every row of the test
        // data has at least these two kept rows.
        journal->writePart(id, 1, { sampleRows() });
        journal->partCommitted(id, 1);
        if (partLeftPending) {
            journal->writePart(id, 2, { sampleRows() });
            // Takes the entry alone, without a part number. The finish below still passes the
            // record's own outcome and must not overrule this.
            journal->partUnknown(id);
        }
        ChangeRecord record = sampleRecord(outcome);
        // A failed change may have committed something before it stopped, so its record carries
        // both the error and the counts of what stayed.
        if (outcome == ChangeRecord::Outcome::Failed) {
            record.error = QStringLiteral("خطا: boom");
            record.committed.insert(QStringLiteral("converted"), 1);
        }
        journal->finish(id, record);
    }
    const QJsonObject line = log.entries().at(0).toJson();
    QCOMPARE(line.value(QStringLiteral("outcome")).toString(), state);
    // Rows of an unknown part are counted as kept, since they may have been committed: 2 from part
    // 1 and 2 from part 2 make 4.
    QCOMPARE(line.value(QStringLiteral("rowsKept")).toInteger(), partLeftPending ? 4 : 2);
    QCOMPARE(line.contains(QStringLiteral("error")), outcome == ChangeRecord::Outcome::Failed);
    if (outcome == ChangeRecord::Outcome::Failed)
        QCOMPARE(
            line.value(QStringLiteral("committed")).toObject().value(QStringLiteral("converted")).toInt(), 1);
}

void ChangeLogTest::journalKeepsEveryColumn_data()
{
    test::addSchoolProviderRows();
}

// Rows read from a real table on every provider go into the journal and come
// back with every column, value and type.
void ChangeLogTest::journalKeepsEveryColumn()
{
    QFETCH(QString, provider);
    test::TestDatabase database(provider, QStringLiteral("journal"));
    db::Connection &connection = database.setup();
    connection.execute(
        QStringLiteral("create table kept (Code bigint, Name nvarchar(50), Photo varbinary(100),"
                       " Score float, Note nvarchar(10))"));
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and be empty. The escapes, the blank, "jpeg" and the last byte make 9.
    const QByteArray bytes("\x00\xff\xd8 jpeg\x01", 9);
    auto insert = connection.prepare(
        QStringLiteral("insert into kept (Code, Name, Photo, Score, Note) values (?, ?, ?, 2.5, ?)"));
    // The greatest 64-bit integer shows any detour through a double, which cannot hold it exactly.
    // The last value, nullptr, is stored as a null.
    insert->bindAll(
        std::numeric_limits<std::int64_t>::max(), QStringLiteral("یکی کاف پ ك ي"), bytes, nullptr);
    insert->exec();
    // The arrow resets the statement so that it can be bound and run again; the dot further down
    // resets the pointer and lets the statement go before the table is read.
    insert->reset();
    // A null QString and a null QByteArray go in as empty values, not as database nulls: the
    // expected list has "QString:" and "bytes:" for them, and "null" only for the nullptr above.
    insert->bindAll(std::numeric_limits<std::int64_t>::min(), QString(), QByteArray(), QStringLiteral("x"));
    insert->exec();
    insert.reset();

    // Descending order puts the row with the greatest Code first, the order in which the ten
    // expected values are listed, five to a row.
    auto query = connection.prepare(QStringLiteral("select * from kept order by Code desc"));
    const TableRows rows = readRowsBefore(QStringLiteral("kept"), *query);
    query.reset();
    // Column names are compared in lower case, so the test does not depend on the case in which a
    // provider reports them.
    QCOMPARE(rows.columns.join(QLatin1Char(',')).toLower(), QStringLiteral("code,name,photo,score,note"));
    const QStringList expected = { QStringLiteral("qlonglong:9223372036854775807"),
        QStringLiteral("QString:یکی کاف پ ك ي"),
        QStringLiteral("bytes:") + QString::fromLatin1(bytes.toHex()), QStringLiteral("double:2.5"),
        QStringLiteral("null"), QStringLiteral("qlonglong:-9223372036854775808"), QStringLiteral("QString:"),
        QStringLiteral("bytes:"), QStringLiteral("double:2.5"), QStringLiteral("QString:x") };
    QCOMPARE(typedValues(rows.rows), expected);

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    auto journal = log.open();
    const std::int64_t entry = journal->begin(sampleRecord(), {}, {});
    journal->writePart(entry, 1, { rows, sampleRows() });
    journal->partCommitted(entry, 1);
    // A second entry with a block of its own, so that blocks() is seen to keep entries apart: 2
    // blocks for the first and 1 for this one. Its part is never reported committed and can be
    // read all the same.
    const std::int64_t next = journal->begin(sampleRecord(), {}, {});
    journal->writePart(next, 1, { sampleRows() });

    const std::vector<JournalBlock> kept = log.blocks(entry);
    QCOMPARE(kept.size(), size_t(2));
    QCOMPARE(kept[0].table, QStringLiteral("kept"));
    // readRowsBefore was given no kind, and its rows come back marked as deleted.
    QCOMPARE(kept[0].kind, TableRows::Kind::Deleted);
    QCOMPARE(kept[0].columns, rows.columns);
    QCOMPARE(typedValues(kept[0].rows), expected);
    QCOMPARE(kept[1].columns, sampleRows().columns);
    QCOMPARE(typedValues(kept[1].rows), typedValues(sampleRows().rows));
    QCOMPARE(log.blocks(next).size(), size_t(1));
}

// Moved rows keep only what finds them again, and a digest of the row as the
// change left it; overwritten rows keep the old values; added rows their key.
void ChangeLogTest::rowsKeptByKind()
{
    const QStringList columns
        = { QStringLiteral("StudentCode"), QStringLiteral("Timeyear"), QStringLiteral("Photo") };
    // The 5000-byte photo must not reach the journal's rows for a move; it counts only through the
    // digest.
    TableRows moved(QStringLiteral("Histories"), columns,
        { { number(7), number(95), QByteArray(5000, 'x') }, { number(7), number(96), QVariant() } },
        TableRows::Kind::Moved);
    moved.codeColumn = QStringLiteral("StudentCode");
    moved.keyColumns = { QStringLiteral("Timeyear") };
    // One new code for each moved row, in the order of the rows.
    moved.movedTo = { 4012345678, 4012345678 };
    TableRows overwritten(QStringLiteral("StudentPhotos"), columns,
        { { number(9), number(95), QByteArray("old") } }, TableRows::Kind::Overwritten);
    overwritten.keyColumns = { QStringLiteral("StudentCode") };
    // The new values stand beside the old ones, row for row: the old are kept to be put back, the
    // new serve only for the digest.
    overwritten.written = { { number(9), number(95), QByteArray("new") } };
    TableRows added(QStringLiteral("CourseGroups"), columns, { { number(1), number(95), QVariant() } },
        TableRows::Kind::Added);
    // The key is named in the reverse of the column order, so that the check below shows which
    // order the journal follows.
    added.keyColumns = { QStringLiteral("Timeyear"), QStringLiteral("StudentCode") };

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    auto journal = log.open();
    const std::int64_t entry = journal->begin(sampleRecord(), {}, {});
    journal->writePart(entry, 1, { moved, overwritten, added });
    const std::vector<JournalBlock> blocks = log.blocks(entry);
    QCOMPARE(blocks.size(), size_t(3));

    QCOMPARE(blocks[0].kind, TableRows::Kind::Moved);
    QCOMPARE(blocks[0].codeColumn, QStringLiteral("StudentCode"));
    // A moved row is kept as its key, its old code and its new code. The row (7, 95, photo) moved
    // to 4012345678 becomes (95, 7, 4012345678).
    QCOMPARE(blocks[0].rows,
        (std::vector<std::vector<QVariant>> {
            { number(95), number(7), number(4012345678) }, { number(96), number(7), number(4012345678) } }));
    QCOMPARE(blocks[0].digests.size(), size_t(2));
    // The digest is that of the row after the move, with the new code in place of 7 and the whole
    // photo included, so it matches the row as it now stands in the table.
    QCOMPARE(
        blocks[0].digests[0], rowDigest(columns, { number(4012345678), number(95), QByteArray(5000, 'x') }));

    QCOMPARE(blocks[1].kind, TableRows::Kind::Overwritten);
    // Overwritten rows are kept with all their columns, while the digest on the next line is taken
    // from the written values, "new" and not "old".
    QCOMPARE(blocks[1].rows, overwritten.rows);
    QCOMPARE(blocks[1].digests.at(0), rowDigest(columns, overwritten.written[0]));

    QCOMPARE(blocks[2].kind, TableRows::Kind::Added);
    // Only the key is kept, in the order of keyColumns: the row (1, 95, null) becomes (95, 1). The
    // digest still covers all three columns.
    QCOMPARE(blocks[2].rows, (std::vector<std::vector<QVariant>> { { number(95), number(1) } }));
    QCOMPARE(blocks[2].digests.at(0), rowDigest(columns, added.rows[0]));
}

void ChangeLogTest::digest_data()
{
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("same");
    // The upper-case B differs from the reference's b, so every row using this list also depends
    // on names being matched without regard to case.
    const QStringList ab = { QStringLiteral("a"), QStringLiteral("B") };
    QTest::newRow("columns in another order, names in another case")
        << QStringList { QStringLiteral("b"), QStringLiteral("A") } << QVariantList { QStringLiteral("x"), 1 }
        << true;
    QTest::newRow("a number read as its text")
        << ab << QVariantList { QStringLiteral("1"), QStringLiteral("x") } << true;
    QTest::newRow("another value") << ab << QVariantList { 2, QStringLiteral("x") } << false;
    QTest::newRow("null is not empty text") << ab << QVariantList { 1, QVariant() } << false;
    QTest::newRow("bytes are not their text") << ab << QVariantList { 1, QByteArray("x") } << false;
    // Joined without a boundary, "1x" and an empty text would give the same "1x" as the
    // reference's 1 and "x". The digest must therefore mark where one value ends and the next
    // begins.
    QTest::newRow("values do not run into each other")
        << ab << QVariantList { QStringLiteral("1x"), QString() } << false;
}

void ChangeLogTest::digest()
{
    QFETCH(QStringList, columns);
    QFETCH(QVariantList, values);
    QFETCH(bool, same);
    const QByteArray reference
        = rowDigest({ QStringLiteral("a"), QStringLiteral("b") }, { number(1), QStringLiteral("x") });
    // Other code cuts joined digests apart by this size, so 8 bytes is part of the journal's
    // format.
    QCOMPARE(reference.size(), 8);
    // Journals already written hold digests made this way: the bytes hashed
    // for a row never change.
    QCOMPARE(reference.toHex(), QByteArray("d51445f4ace34f26"));
    // Compared as a yes or no, so that a row of the data can demand a difference as well as a
    // match.
    QCOMPARE(rowDigest(columns, { values.begin(), values.end() }) == reference, same);
}

void ChangeLogTest::filesReadableByTheUserOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are Unix's");
#else
    // With no umask at all, only the program's own choice keeps others out.
    const mode_t umaskBefore = umask(0);
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("data")));
    {
        auto journal = log.open();
        journal->writePart(journal->begin(sampleRecord(), {}, {}), 1, { sampleRows() });
    }
    // The umask belongs to the whole process, so it is put back once the journal's files exist and
    // before any check can leave the test.
    umask(umaskBefore);
    const auto mode = [](const QString &path) {
        struct stat info { };
        // The mask drops the file type and leaves the permission bits. A path that cannot be read
        // gives -1, which equals no mode, so a missing file fails the check.
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(log.journalPath()), 0600);
    QCOMPARE(mode(log.folder()), 0700);
#endif
}

void ChangeLogTest::unwritableJournalRefusesTheChange_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("blocked");
    // Each operation meets each obstacle on each provider: three operations and two obstacles make
    // six rows for every provider.
    for (const char *operation : { "merge", "remove-student", "photos-import" }) {
        for (const char *blocked : { "folder is a file", "journal is a folder" }) {
            for (const QString &provider : test::schoolProviders())
                QTest::addRow("%s, %s / %s", operation, blocked, qPrintable(provider))
                    << provider << QString::fromLatin1(operation) << QString::fromLatin1(blocked);
        }
    }
}

// Without its journal a change does not happen: the error names the journal
// and every row stays as it was.
void ChangeLogTest::unwritableJournalRefusesTheChange()
{
    QFETCH(QString, provider);
    QFETCH(QString, operation);
    QFETCH(QString, blocked);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    QTemporaryDir dir;
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos));
    writePhoto(QDir(photos).filePath(QStringLiteral("7.jpg")));
    const QString folder = dir.filePath(QStringLiteral("log"));
    // Either a plain file takes the place of the journal's folder, or a folder takes the place of
    // the journal file itself. Both stop the journal from opening without relying on permissions,
    // which would not hold back a test run as root.
    if (blocked.startsWith(QLatin1String("folder"))) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("journal.sqlite"))));
    }
    // Read before the change, these texts are what the tables must still give after the refusal.
    const QString histories = school.value(everyRow);
    const QString students = school.value(QStringLiteral("SELECT StudentCode FROM dbo.Students ORDER BY 1"));
    const QString photoRows = school.value(QStringLiteral("SELECT count(*) FROM dbo.StudentPhotos"));

    ChangeLog log(folder);
    try {
        runOperation(operation, school, log, photos);
        QFAIL("the change ran without its journal");
    } catch (const Error &error) {
        // The folder is part of the journal's path, so this one check serves both obstacles.
        // Separators are made native first, as the message shows them that way.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(folder)), qPrintable(error.message()));
    }
    QCOMPARE(school.value(everyRow), histories);
    QCOMPARE(school.value(QStringLiteral("SELECT StudentCode FROM dbo.Students ORDER BY 1")), students);
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.StudentPhotos")), photoRows);
    // The refusal must not leave a transaction open on the connection, or the next change would
    // start inside it.
    QVERIFY(!school.connection().db().inTransaction());
}

void ChangeLogTest::killedBeforeTheCommitIsUnknown_data()
{
    test::addSchoolProviderRows();
}

// A program killed after writing the journal and before the database
// committed leaves an entry that the next reading calls unknown, with the
// rows it holds; the database rolls the change back.
void ChangeLogTest::killedBeforeTheCommitIsUnknown()
{
#ifndef Q_OS_UNIX
    QSKIP("stops a forked process");
#else
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addTwoStudents(school);
    const QString histories = school.value(everyRow);
    QTemporaryDir dir;
    ChangeLog log(dir.path());

    const pid_t child = fork();
    if (child == 0) {
        // Set after the fork, so it exists in the child alone; the parent's own hook is untouched
        // and needs no clearing.
        setBeforeCommitHook([] { raise(SIGKILL); });
        try {
            // The child opens its own connection, because an SQLite connection must not be carried
            // across a fork.
            std::unique_ptr<SchoolConnection> connection = school.database().open();
            runLoggedChange(
                *connection, QStringLiteral("merge"), {}, false,
                [&](ChangeGate &gate) {
                    return mergeStudentCodes(*connection, StudentCodeTables::read(*connection),
                        StudentCode::fromText(QStringLiteral("7")),
                        StudentCode::fromText(QStringLiteral("9")), gate);
                },
                log);
        } catch (...) {
            // _exit ends the child without running the exit handlers and destructors copied from
            // the parent. Code 2 stands for an exception and 1, below, for a change that ran to
            // its end without meeting the hook.
            _exit(2);
        }
        _exit(1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Only death by SIGKILL shows that the hook was reached; either exit code fails here.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the child was stopped at the hook");

    const std::vector<JournalEntry> entries = log.entries();
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].state, QStringLiteral("unknown"));
    QCOMPARE(entries[0].operation, QStringLiteral("merge"));
    // The rows had been written to the journal before the hook ran, so they survive the child.
    QVERIFY(entries[0].rowsKept > 0);
    QCOMPARE(school.value(everyRow), histories);
#endif
}

// A commit the database refuses drops the part's rows: the entry says
// failed, not unknown, and keeps nothing.
void ChangeLogTest::failedCommitDropsThePart()
{
    SchoolFixture school(1);
    addTwoStudents(school);
    const QString histories = school.value(everyRow);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    // The exception thrown here takes the place of a commit that fails, after the journal has
    // already been given the part's rows.
    setBeforeCommitHook([] { throw Error(QStringLiteral("disk full")); });
    try {
        runOperation(QStringLiteral("merge"), school, log, QString());
        QFAIL("the commit went through");
    } catch (const Error &error) {
        // The caller gets the original error, unchanged by the logging around it.
        QCOMPARE(error.message(), QStringLiteral("disk full"));
    }
    // Without this, each later logged change in the process would fail with the same error.
    setBeforeCommitHook({});
    QCOMPARE(school.value(everyRow), histories);
    const std::vector<JournalEntry> entries = log.entries();
    QCOMPARE(entries.size(), size_t(1));
    QCOMPARE(entries[0].state, QStringLiteral("failed"));
    QCOMPARE(entries[0].rowsKept, 0);
}

// Writers at once (threads here; to the file system the same as processes:
// each opens the journal on its own) leave an entry each.
void ChangeLogTest::concurrentWritersKeepEveryEntry()
{
    QTemporaryDir dir;
    constexpr int writers = 4;
    constexpr int changes = 25;
    std::vector<std::thread> threads;
    std::atomic<int> problems = 0;
    std::mutex firstProblemGuard;
    QString firstProblem;
    for (int w = 0; w < writers; ++w) {
        // The threads hold references to the locals above, which is sound only because all of them
        // are joined before the function goes on. Exceptions are caught inside, since one leaving
        // a thread ends the program, and a QVERIFY here would leave only the lambda.
        threads.emplace_back([&] {
            try {
                ChangeLog log(dir.path());
                auto journal = log.open();
                for (int i = 0; i < changes; ++i) {
                    const std::int64_t id = journal->begin(sampleRecord(), {}, {});
                    journal->writePart(id, 1, { sampleRows() });
                    journal->partCommitted(id, 1);
                    journal->finish(id, sampleRecord());
                }
            } catch (const std::exception &error) {
                const std::lock_guard<std::mutex> lock(firstProblemGuard);
                // The old count is 0 for the first problem alone, so its text is kept. The lock
                // guards the QString, which several threads could otherwise write at once.
                if (problems++ == 0)
                    firstProblem = QString::fromUtf8(error.what());
            } catch (...) {
                ++problems;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY2(problems.load() == 0, qPrintable(firstProblem));
    const std::vector<JournalEntry> entries = ChangeLog(dir.path()).entries();
    // 4 writers with 25 changes each must leave 100 entries; fewer would mean that one writer's
    // entry was lost to another's.
    QCOMPARE(int(entries.size()), writers * changes);
    for (const JournalEntry &entry : entries) {
        QCOMPARE(entry.state, QStringLiteral("done"));
        QCOMPARE(entry.rowsKept, 2);
    }
}

// Another program holds a write on the journal file while this one makes
// the journal: SQLite answers such a meeting "locked" at once rather than
// wait, and the journal is made once the other's write ends.
void ChangeLogTest::newJournalWaitsForAnotherProgramsWrite()
{
    QTemporaryDir dir;
    const ChangeLog log(dir.path());
    // The folder is made by hand, because the other connection opens the file before the log has
    // had a chance to create anything.
    QVERIFY(QDir().mkpath(QFileInfo(log.journalPath()).path()));
    db::SqliteConnection other(log.journalPath(), true);
    // IMMEDIATE takes the write lock at this statement; a plain BEGIN would wait for the first
    // write.
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    other.execute(QStringLiteral("CREATE TABLE other_program (x)"));
    // The commit comes 300 ms later from a second thread, while this one is already trying to make
    // the journal. Until the join, only that thread uses the connection.
    std::thread writer([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.execute(QStringLiteral("COMMIT"));
    });
    try {
        auto journal = log.open();
        const std::int64_t id = journal->begin(sampleRecord(), {}, {});
        journal->finish(id, sampleRecord());
    } catch (const Error &error) {
        // Joined here as well, because QFAIL returns from the function, and destroying a thread
        // that is still joinable ends the program.
        writer.join();
        QFAIL(qPrintable(error.message()));
    }
    writer.join();
    QCOMPARE(log.entries().size(), size_t(1));
}

// The moc output is included after the class because a class with Q_OBJECT is defined in this
// source file and not in a header.
SABT_TEST(ChangeLogTest)
#include "tst_changelog.moc"
