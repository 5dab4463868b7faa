/*
 * Keeps changes in a SQLite file through one connection, writing each part of a change before the
 * caller commits it to its own database. An entry starts in begin() as running; writePart() stores
 * a part with its seal and marks it pending; then partCommitted(), partRolledBack() or
 * partUnknown() tells how the database's commit went, and finish() writes the end state. Totals
 * live in the part's seal until the commit is known, so the entry's own columns describe committed
 * work in the meantime. Reading goes the other way: blocks are decoded, regrouped by part and, for
 * an undo, compared with the seals.
 */
#include "ChangeJournal.h"

#include "JournalBlockCodec.h"
#include "JournalSettle.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QThread>
#include <map>

namespace sabt {

namespace {

// These run at every opening, and "if not exists" leaves a table that is already there as it
// stands. A column added to change_blocks here therefore needs a line in addedColumns too, or
// existing files will lack it. In changes, pending holds the number of the part whose commit is
// not yet known and is null otherwise.
const char *const schema[] = {
    "create table if not exists changes (id integer primary key, time text not null,"
    " user text not null, host text not null, pid integer not null, server text not null,"
    " database text not null, operation text not null, inputs text not null, state text not null,"
    " error text not null default '', tables text not null default '[]',"
    " committed text not null default '{}', parts integer not null default 0, pending integer)",
    "create table if not exists change_blocks (change integer not null references changes (id),"
    " part integer not null, position integer not null, table_name text not null, kind text not null,"
    " columns text not null, key_columns text not null, code_column text not null,"
    " row_count integer not null, cells blob not null, digests blob not null,"
    " emptied integer not null default 0, digest blob, generated text,"
    " primary key (change, part, position))",
    "create table if not exists change_parts (change integer not null references changes (id),"
    " part integer not null, blocks integer not null, rows integer not null, digest blob not null,"
    " tables text not null, committed text not null, primary key (change, part))",
};

// Columns a journal of an earlier sabt lacks: its moves count as not
// emptying their code, and its blocks have no digest of their own.
const std::pair<const char *, const char *> addedColumns[] = {
    { "emptied", "alter table change_blocks add column emptied integer not null default 0" },
    { "digest", "alter table change_blocks add column digest blob" },
    { "generated", "alter table change_blocks add column generated text" },
};

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Text that is not JSON gives a null document, whose array() and object() are empty, so a reader
// gets no counts rather than an error.
QJsonDocument parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8());
}

// Both values go into one arg() call, which fills the places in a single pass: a path that itself
// contains %2 stays as it is. The constructor recognizes this message by its first words.
QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("دفتر تغييرات «%1» نوشته نشد: %2").arg(QDir::toNativeSeparators(path), why);
}

QString damagedEntry(std::int64_t entry, const QString &path, const QString &what)
{
    return QStringLiteral("سابقه تغيير %1 در دفتر تغييرات «%2» آسيب ديده است (%3)؛ چيزي تغيير نكرد.")
        .arg(entry)
        .arg(QDir::toNativeSeparators(path), what);
}

// SQLite gives a new database file the mode of the process's umask; one made
// here first, empty, keeps the user's alone (its -wal and -shm files take
// the mode of the database file).
void createPrivately(const QString &path)
{
    if (QFile::exists(path))
        return;
    QFile file(path);
    // NewOnly makes the open fail when the file exists, so a file another program made since the
    // check above is not touched. That failure is no error, hence the second look at whether the
    // file is there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        && !QFile::exists(path))
        throw Error(cannotWrite(path, file.errorString()));
}

// These names go into the state column through finish(), beside the running, pending and unknown
// that other methods write in their SQL.
QString outcomeName(ChangeRecord::Outcome outcome)
{
    switch (outcome) {
    case ChangeRecord::Outcome::Done:
        return QStringLiteral("done");
    case ChangeRecord::Outcome::Previewed:
        return QStringLiteral("previewed");
    case ChangeRecord::Outcome::Failed:
        return QStringLiteral("failed");
    case ChangeRecord::Outcome::Cancelled:
        return QStringLiteral("cancelled");
    case ChangeRecord::Outcome::Unknown:
        return QStringLiteral("unknown");
    }
    return QString();
}

// What one part recorded of itself, or what its blocks hold.
struct PartSeal {
    std::int64_t blocks = 0;
    std::int64_t rows = 0;
    QByteArray digest;
    // Filled from the blocks found, in reading order, while digest is filled from change_parts;
    // readBlocks() compares the digest of this list with the other seal's digest.
    std::vector<QByteArray> blockDigests;
};

// How long a statement of the journal waits for another program's lock.
constexpr qint64 busyMilliseconds = 10000;

} // namespace

ChangeJournal::ChangeJournal(const QString &path)
    : m_path(path)
{
    try {
        createPrivately(path);
        m_connection = std::make_unique<db::SqliteConnection>(path, true);
        // Another sabt (the window and a command) may be writing at the same time.
        m_connection->execute(QStringLiteral("pragma busy_timeout = %1").arg(busyMilliseconds));
        // Programs that make a new journal at the same time can meet each
        // other's locks where SQLite answers "locked" at once instead of
        // waiting (a deadlock it breaks, or the switch to WAL): making it is
        // done again then, for as long as a lock is waited for.
        QElapsedTimer waited;
        waited.start();
        for (int attempt = 1;; ++attempt) {
            try {
                makeTables();
                break;
            } catch (const Error &) {
                // An error other than a lock is thrown at once. The time counts from the first
                // attempt and is looked at after a failure, so an attempt begun at 9.9 seconds may
                // still wait for its own locks beyond the ten.
                if (!m_connection->failedBusy() || waited.elapsed() >= busyMilliseconds)
                    throw;
                // The pause grows by 10 ms an attempt, 10, 20, 30, and stays at 200 from the
                // twentieth on.
                QThread::msleep(std::min(10 * attempt, 200));
            }
        }
    } catch (const Error &error) {
        // An error from createPrivately() already names the file and passes unchanged; one from
        // SQLite gets the path put around it. The words tested must stay the beginning of the text
        // in cannotWrite().
        if (error.message().startsWith(QStringLiteral("دفتر تغييرات")))
            throw;
        throw Error(cannotWrite(path, error.message()));
    }
}

// Defined here because the header only declares SqliteConnection, and unique_ptr needs the whole
// type to delete it.
ChangeJournal::~ChangeJournal() = default;

// Steps already done are passed over, so the constructor can call this again from the start after
// a lock stopped it halfway.
void ChangeJournal::makeTables()
{
    m_connection->execute(QStringLiteral("pragma journal_mode = wal"));
    for (const char *statement : schema)
        m_connection->execute(QString::fromLatin1(statement));
    for (const auto &[name, alter] : addedColumns) {
        auto has = m_connection->prepare(
            QStringLiteral("select count(*) from pragma_table_info('change_blocks') where name = ?"));
        has->bindAll(QString::fromLatin1(name));
        const bool present = has->next() && has->int64(0) > 0;
        // The query is closed before the table it looked at is altered.
        has.reset();
        if (!present)
            m_connection->execute(QString::fromLatin1(alter));
    }
}

// The setting belongs to the connection and lasts until changed, so the writing methods set it
// first, before any transaction, inside which SQLite does not change it. In WAL mode, normal may
// lose the last commits in a power failure without damaging the file; full syncs the log at each
// commit, which also brings earlier unsynced commits to disk.
void ChangeJournal::setSynchronous(bool full)
{
    m_connection->execute(
        full ? QStringLiteral("pragma synchronous = full") : QStringLiteral("pragma synchronous = normal"));
}

std::int64_t ChangeJournal::begin(const ChangeRecord &stamp, const QString &time, const QString &user)
{
    try {
        setSynchronous(false);
        auto insert = m_connection->prepare(QStringLiteral(
            "insert into changes (time, user, host, pid, server, database, operation, inputs, state)"
            " values (?, ?, ?, ?, ?, ?, ?, ?, 'running')"));
        insert->bindAll(time, user, QSysInfo::machineHostName(),
            std::int64_t(QCoreApplication::applicationPid()), stamp.server, stamp.database, stamp.operation,
            compact(stamp.inputs));
        insert->exec();
        insert.reset();
        // The id column is the table's rowid, so this is the new entry's id. SQLite keeps the
        // value per connection: an entry another program adds in between does not change it.
        auto id = m_connection->prepare(QStringLiteral("select last_insert_rowid()"));
        id->next();
        return id->int64(0);
    } catch (const Error &error) {
        throw Error(cannotWrite(m_path, error.message()));
    }
}

// Blocks, seal and pending mark go in one transaction, so a pending entry has its whole part. The
// seal's tables and committed are running totals, not this part's alone, which lets
// partCommitted() copy them instead of adding.
void ChangeJournal::writePart(
    std::int64_t entry, std::int64_t part, const std::vector<TableRows> &rows, const QJsonObject &committed)
{
    try {
        setSynchronous(true);
        db::Transaction transaction(*m_connection);
        // The rows per table and what was committed up to this part: those
        // of the part before, with this part's.
        std::vector<TableChange> tables;
        QJsonObject committedNow = committed;
        {
            // The greatest part number has the latest totals. A part rolled back has had its seal
            // deleted, so after part 2 fails, the next part builds on the totals of part 1.
            auto before = m_connection->prepare(QStringLiteral(
                "select tables, committed from change_parts where change = ? order by part desc limit 1"));
            before->bindAll(entry);
            if (before->next()) {
                tables = tablesOf(parsed(before->text(0)).array());
                if (committedNow.isEmpty())
                    committedNow = parsed(before->text(1)).object();
            }
        }
        addBlockCounts(tables, rows);

        auto insert = m_connection->prepare(
            QStringLiteral("insert into change_blocks (change, part, position, table_name, kind, columns,"
                           " key_columns, code_column, emptied, row_count, cells, digests, digest, generated)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Ends as the position of the last block and is stored as the part's number of blocks, so
        // encodeBlocks() has to number from 1 without gaps: positions 1, 2, 3 give 3, and a part
        // without blocks gives 0. readBlocks() compares it with the blocks it counts.
        std::int64_t position = 0;
        std::int64_t rowCount = 0;
        std::vector<QByteArray> digests;
        for (const StoredBlock &stored : encodeBlocks(part, rows)) {
            insert->reset();
            insert->bindAll(entry, part, stored.position, stored.table, stored.kind, stored.columns,
                stored.keyColumns, stored.codeColumn, std::int64_t(stored.emptied ? 1 : 0), stored.rowCount,
                stored.cells, stored.digests, stored.digest);
            // bindAll() above fills the first thirteen places. This one is set for every block,
            // null included, because SQLite keeps a statement's bindings over a reset and the
            // block before would otherwise lend its value.
            if (stored.generated.isEmpty())
                insert->bindNull(14);
            else
                insert->bindText(14, stored.generated);
            insert->exec();
            position = stored.position;
            rowCount += stored.rowCount;
            digests.push_back(stored.digest);
        }
        insert.reset();
        auto seal = m_connection->prepare(
            QStringLiteral("insert into change_parts (change, part, blocks, rows, digest, tables, committed)"
                           " values (?, ?, ?, ?, ?, ?, ?)"));
        // The part's digest is taken over the block digests in the order written; readBlocks()
        // collects them by position, so positions must rise in that same order.
        seal->bindAll(entry, part, position, rowCount, partDigest(digests), compact(tablesJson(tables)),
            compact(committedNow));
        seal->exec();
        seal.reset();
        // The entry's parts, tables and committed stay as they were, since the database has yet to
        // commit this part.
        auto pending = m_connection->prepare(
            QStringLiteral("update changes set pending = ?, state = 'pending' where id = ?"));
        pending->bindAll(part, entry);
        pending->exec();
        pending.reset();
        // With synchronous full, the part is on disk once this returns, and the caller may let the
        // database commit.
        transaction.commit();
    } catch (const Error &error) {
        throw Error(cannotWrite(m_path, error.message()));
    }
}

// Copies the part's totals from its seal into the entry and clears the pending mark in one
// statement, so both take effect together. If the part has no seal, coalesce keeps the entry's own
// values. The numbered places let two bound values serve several uses: ?1 is the part, ?2 the
// entry.
void ChangeJournal::partCommitted(std::int64_t entry, std::int64_t part)
{
    setSynchronous(false);
    auto update = m_connection->prepare(QStringLiteral(
        "update changes set parts = ?1, pending = null, state = 'running',"
        " tables = coalesce((select tables from change_parts where change = ?2 and part = ?1), tables),"
        " committed = coalesce((select committed from change_parts where change = ?2 and part = ?1), "
        "committed)"
        " where id = ?2"));
    update->bindAll(part, entry);
    update->exec();
}

void ChangeJournal::partRolledBack(std::int64_t entry, std::int64_t part)
{
    setSynchronous(false);
    // Blocks, seal and pending mark go together, so no seal is left that promises deleted blocks.
    db::Transaction transaction(*m_connection);
    for (const char *table : { "change_blocks", "change_parts" }) {
        // A table's name cannot be a bound value, so it is put into the text; it comes from the
        // fixed list above.
        auto drop = m_connection->prepare(
            QStringLiteral("delete from %1 where change = ? and part = ?").arg(QLatin1StringView(table)));
        drop->bindAll(entry, part);
        drop->exec();
    }
    // The entry's totals need no correction: writePart() left them at those of the last committed
    // part.
    auto update = m_connection->prepare(
        QStringLiteral("update changes set pending = null, state = 'running' where id = ?"));
    update->bindAll(entry);
    update->exec();
    update.reset();
    transaction.commit();
}

// The pending number and the part's blocks stay, so what the database may have committed can still
// be read.
void ChangeJournal::partUnknown(std::int64_t entry)
{
    setSynchronous(false);
    auto update = m_connection->prepare(QStringLiteral("update changes set state = 'unknown' where id = ?"));
    update->bindAll(entry);
    update->exec();
}

void ChangeJournal::finish(std::int64_t entry, const ChangeRecord &record)
{
    setSynchronous(false);
    // A part whose commit was not learned keeps the entry unknown, whatever
    // the run reports.
    auto update = m_connection->prepare(
        QStringLiteral("update changes set state = case when state = 'unknown' or pending is not null"
                       " then 'unknown' else ? end, error = ?, tables = ?, committed = ? where id = ?"));
    update->bindAll(outcomeName(record.outcome), record.error, compact(tablesJson(record.tables)),
        compact(record.committed), entry);
    update->exec();
}

std::vector<JournalEntry> ChangeJournal::entries()
{
    // Comes before the query, so that the states listed are the settled ones.
    settleStopped(*m_connection);
    std::vector<JournalEntry> list;
    // The last column sums the rows of all blocks stored under the entry, those of a pending part
    // included; coalesce makes it 0 for an entry without blocks.
    auto query = m_connection->prepare(
        QStringLiteral("select c.id, c.time, c.user, c.server, c.database, c.operation, c.inputs, c.state,"
                       " c.error, c.tables, c.committed, c.parts,"
                       " (select coalesce(sum(row_count), 0) from change_blocks b where b.change = c.id)"
                       " from changes c order by c.id"));
    while (query->next()) {
        JournalEntry entry;
        entry.id = query->int64(0);
        entry.time = query->text(1);
        entry.user = query->text(2);
        entry.server = query->text(3);
        entry.database = query->text(4);
        entry.operation = query->text(5);
        entry.inputs = parsed(query->text(6)).object();
        entry.state = query->text(7);
        entry.error = query->text(8);
        entry.tables = tablesOf(parsed(query->text(9)).array());
        entry.committed = parsed(query->text(10)).object();
        entry.parts = query->int64(11);
        entry.rowsKept = query->int64(12);
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<JournalBlock> ChangeJournal::blocks(std::int64_t entry)
{
    return readBlocks(entry, false);
}

std::vector<JournalBlock> ChangeJournal::verifiedBlocks(std::int64_t entry)
{
    return readBlocks(entry, true);
}

// Reads the blocks once, decoding them and counting per part what is there. With verify, the
// counts and digests are then held against the seals; without it, a block that cannot be decoded
// still ends the reading.
std::vector<JournalBlock> ChangeJournal::readBlocks(std::int64_t entry, bool verify)
{
    // Nothing read from the file reaches the user but as "damaged".
    try {
        std::map<std::int64_t, PartSeal> seals;
        if (verify) {
            auto parts = m_connection->prepare(
                QStringLiteral("select part, blocks, rows, digest from change_parts where change = ?"));
            parts->bindAll(entry);
            while (parts->next())
                seals[parts->int64(0)] = { parts->int64(1), parts->int64(2), parts->bytes(3), {} };
        }
        auto query = m_connection->prepare(QStringLiteral(
            "select part, position, table_name, kind, columns, key_columns, code_column, emptied, row_count,"
            " cells, digests, digest, generated from change_blocks where change = ? order by part, "
            "position"));
        query->bindAll(entry);
        std::vector<JournalBlock> list;
        std::map<std::int64_t, PartSeal> found;
        while (query->next()) {
            StoredBlock stored;
            stored.part = query->int64(0);
            stored.position = query->int64(1);
            stored.table = query->text(2);
            stored.kind = query->text(3);
            stored.columns = query->text(4);
            stored.keyColumns = query->text(5);
            stored.codeColumn = query->text(6);
            stored.emptied = query->int64(7) != 0;
            stored.rowCount = query->int64(8);
            stored.cells = query->bytes(9);
            stored.digests = query->bytes(10);
            stored.digest = query->bytes(11);
            stored.generated = query->text(12);
            try {
                // The codec knows only the damage, not where it is; the entry, part and position
                // are added here for the user.
                list.push_back(decodeBlock(stored));
            } catch (const JournalDamage &damage) {
                throw Error(damagedEntry(entry, m_path,
                    QStringLiteral("بخش %1، قطعه %2: %3")
                        .arg(stored.part)
                        .arg(stored.position)
                        .arg(damage.what)));
            }
            PartSeal &part = found[stored.part];
            ++part.blocks;
            part.rows += stored.rowCount;
            part.blockDigests.push_back(stored.digest);
        }
        // A journal of an earlier sabt has no parts recorded; one that has
        // them must hold every part's blocks, and only those.
        if (verify && !seals.empty()) {
            std::vector<std::int64_t> parts;
            // The numbers are gathered from both maps first: a sealed part may have lost all its
            // blocks, and blocks may lie under a part with no seal. The loop below may add to the
            // maps, so it goes over this list instead.
            for (const auto &[part, seal] : seals)
                parts.push_back(part);
            for (const auto &[part, seal] : found) {
                if (!seals.count(part))
                    parts.push_back(part);
            }
            for (const std::int64_t part : parts) {
                // A part missing from either map appears here as an empty seal: 3 blocks recorded
                // and none found compares 3 with 0, and blocks without a seal compare 0 with their
                // number. Both end as damaged.
                const PartSeal &seal = seals[part];
                const PartSeal &there = found[part];
                if (seal.blocks != there.blocks || seal.rows != there.rows)
                    throw Error(damagedEntry(entry, m_path,
                        QStringLiteral("بخش %1: %2 قطعه و %3 رديف به جاي %4 قطعه و %5 رديف")
                            .arg(part)
                            .arg(there.blocks)
                            .arg(there.rows)
                            .arg(seal.blocks)
                            .arg(seal.rows)));
                // Equal counts do not show a block replaced by another of as many rows with a
                // fitting digest of its own; the digest over the whole part is there for that.
                if (partDigest(there.blockDigests) != seal.digest)
                    throw Error(damagedEntry(entry, m_path,
                        QStringLiteral(
                            "بخش %1: چكيده بخش با قطعه‌هايش نمي‌خواند")
                            .arg(part)));
            }
        }
        return list;
    } catch (const Error &) {
        // Errors made above already say which part or block is damaged, so they pass unchanged,
        // ahead of the general handler that would replace their text.
        throw;
    } catch (const std::exception &) {
        throw Error(damagedEntry(entry, m_path, QStringLiteral("خوانده نشد")));
    }
}

} // namespace sabt
