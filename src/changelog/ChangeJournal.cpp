#include "ChangeJournal.h"

#include "JournalCells.h"
#include "ProcessAlive.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QCborArray>
#include <QCborValue>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <algorithm>

namespace sabt {

namespace {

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
    " emptied integer not null default 0, primary key (change, part, position))",
};

// A journal written before moved rows said whether they emptied their code
// gains the column; its moves count as not emptying.
const char *const emptiedColumn = "alter table change_blocks add column emptied integer not null default 0";

QString kindName(TableRows::Kind kind)
{
    switch (kind) {
    case TableRows::Kind::Deleted:
        return QStringLiteral("deleted");
    case TableRows::Kind::Moved:
        return QStringLiteral("moved");
    case TableRows::Kind::Overwritten:
        return QStringLiteral("overwritten");
    case TableRows::Kind::Added:
        return QStringLiteral("added");
    }
    return QString();
}

TableRows::Kind kindOf(const QString &name)
{
    for (auto kind : { TableRows::Kind::Moved, TableRows::Kind::Overwritten, TableRows::Kind::Added }) {
        if (kindName(kind) == name)
            return kind;
    }
    return TableRows::Kind::Deleted;
}

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

QJsonDocument parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8());
}

QStringList names(const QString &json)
{
    QStringList list;
    for (const QJsonValue &name : parsed(json).array())
        list << name.toString();
    return list;
}

QJsonArray tablesJson(const std::vector<TableChange> &tables)
{
    QJsonArray array;
    for (const TableChange &change : tables) {
        QJsonObject object { { QStringLiteral("table"), change.table },
            { QStringLiteral("deleted"), qint64(change.deleted) },
            { QStringLiteral("moved"), qint64(change.moved) },
            { QStringLiteral("written"), qint64(change.written) } };
        if (change.refused)
            object.insert(QStringLiteral("refused"), qint64(*change.refused));
        array.append(object);
    }
    return array;
}

std::vector<TableChange> tablesOf(const QString &json)
{
    std::vector<TableChange> tables;
    for (const QJsonValue &value : parsed(json).array()) {
        const QJsonObject object = value.toObject();
        TableChange change { object.value(QStringLiteral("table")).toString(),
            object.value(QStringLiteral("deleted")).toInteger(),
            object.value(QStringLiteral("moved")).toInteger(),
            object.value(QStringLiteral("written")).toInteger() };
        if (object.contains(QStringLiteral("refused")))
            change.refused = object.value(QStringLiteral("refused")).toInteger();
        tables.push_back(change);
    }
    return tables;
}

int indexOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// What the journal keeps of one block, and the digests of its rows as the
// change left them.
struct Encoded {
    QStringList columns;
    QCborArray cells;
    QByteArray digests;
};

Encoded encode(const TableRows &rows)
{
    Encoded encoded { rows.columns, {}, {} };
    const RowDigest digest(rows.columns);
    switch (rows.kind) {
    case TableRows::Kind::Deleted:
        for (const auto &row : rows.rows)
            encoded.cells.append(cborRow(row));
        break;
    case TableRows::Kind::Moved: {
        const int code = indexOf(rows.columns, rows.codeColumn);
        std::vector<int> keys;
        for (const QString &key : rows.keyColumns)
            keys.push_back(indexOf(rows.columns, key));
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            std::vector<QVariant> after = rows.rows[r];
            const QVariant from = after.at(size_t(code));
            after[size_t(code)] = QVariant::fromValue<qint64>(rows.movedTo.at(r));
            std::vector<QVariant> kept;
            for (int key : keys)
                kept.push_back(after.at(size_t(key)));
            kept.push_back(from);
            kept.push_back(after[size_t(code)]);
            encoded.cells.append(cborRow(kept));
            encoded.digests += digest(after);
        }
        break;
    }
    case TableRows::Kind::Overwritten:
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            encoded.cells.append(cborRow(rows.rows[r]));
            encoded.digests += digest(rows.written.at(r));
        }
        break;
    case TableRows::Kind::Added: {
        std::vector<int> keys;
        for (const QString &key : rows.keyColumns)
            keys.push_back(indexOf(rows.columns, key));
        for (const auto &row : rows.rows) {
            std::vector<QVariant> kept;
            for (int key : keys)
                kept.push_back(row.at(size_t(key)));
            encoded.cells.append(cborRow(kept));
            encoded.digests += digest(row);
        }
        break;
    }
    }
    return encoded;
}

QString cannotWrite(const QString &path, const QString &why)
{
    return QStringLiteral("دفتر تغييرات «%1» نوشته نشد: %2").arg(QDir::toNativeSeparators(path), why);
}

// SQLite gives a new database file the mode of the process's umask; one made
// here first, empty, keeps the user's alone (its -wal and -shm files take
// the mode of the database file).
void createPrivately(const QString &path)
{
    if (QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        && !QFile::exists(path))
        throw Error(cannotWrite(path, file.errorString()));
}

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

} // namespace

QJsonObject JournalEntry::toJson() const
{
    QJsonObject object { { QStringLiteral("id"), qint64(id) }, { QStringLiteral("time"), time },
        { QStringLiteral("user"), user }, { QStringLiteral("server"), server },
        { QStringLiteral("database"), database }, { QStringLiteral("operation"), operation },
        { QStringLiteral("inputs"), inputs }, { QStringLiteral("tables"), tablesJson(tables) },
        { QStringLiteral("outcome"), state }, { QStringLiteral("rowsKept"), qint64(rowsKept) } };
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    if (!committed.isEmpty())
        object.insert(QStringLiteral("committed"), committed);
    return object;
}

ChangeJournal::ChangeJournal(const QString &path)
    : m_path(path)
{
    try {
        createPrivately(path);
        m_connection = std::make_unique<db::SqliteConnection>(path, true);
        // Another sabt (the window and a command) may be writing at the same time.
        m_connection->execute(QStringLiteral("pragma busy_timeout = 10000"));
        m_connection->execute(QStringLiteral("pragma journal_mode = wal"));
        for (const char *statement : schema)
            m_connection->execute(QString::fromLatin1(statement));
        auto emptied = m_connection->prepare(
            QStringLiteral("select count(*) from pragma_table_info('change_blocks') where name = 'emptied'"));
        const bool hasEmptied = emptied->next() && emptied->int64(0) > 0;
        emptied.reset();
        if (!hasEmptied)
            m_connection->execute(QString::fromLatin1(emptiedColumn));
    } catch (const Error &error) {
        if (error.message().startsWith(QStringLiteral("دفتر تغييرات")))
            throw;
        throw Error(cannotWrite(path, error.message()));
    }
}

ChangeJournal::~ChangeJournal() = default;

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
        auto id = m_connection->prepare(QStringLiteral("select last_insert_rowid()"));
        id->next();
        return id->int64(0);
    } catch (const Error &error) {
        throw Error(cannotWrite(m_path, error.message()));
    }
}

void ChangeJournal::writePart(std::int64_t entry, std::int64_t part, const std::vector<TableRows> &rows)
{
    try {
        setSynchronous(true);
        db::Transaction transaction(*m_connection);
        auto insert = m_connection->prepare(
            QStringLiteral("insert into change_blocks (change, part, position, table_name, kind, columns,"
                           " key_columns, code_column, emptied, row_count, cells, digests)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        std::int64_t position = 0;
        for (const TableRows &block : rows) {
            if (block.rows.empty())
                continue;
            const Encoded encoded = encode(block);
            insert->reset();
            insert->bindAll(entry, part, ++position, block.table, kindName(block.kind),
                compact(QJsonArray::fromStringList(encoded.columns)),
                compact(QJsonArray::fromStringList(block.keyColumns)), block.codeColumn,
                std::int64_t(block.emptiedCode ? 1 : 0), std::int64_t(block.rows.size()),
                encoded.cells.toCborValue().toCbor(), encoded.digests);
            insert->exec();
        }
        insert.reset();
        auto pending = m_connection->prepare(
            QStringLiteral("update changes set pending = ?, state = 'pending' where id = ?"));
        pending->bindAll(part, entry);
        pending->exec();
        pending.reset();
        transaction.commit();
    } catch (const Error &error) {
        throw Error(cannotWrite(m_path, error.message()));
    }
}

void ChangeJournal::partCommitted(std::int64_t entry, std::int64_t part)
{
    setSynchronous(false);
    auto update = m_connection->prepare(
        QStringLiteral("update changes set parts = ?, pending = null, state = 'running' where id = ?"));
    update->bindAll(part, entry);
    update->exec();
}

void ChangeJournal::partRolledBack(std::int64_t entry, std::int64_t part)
{
    setSynchronous(false);
    db::Transaction transaction(*m_connection);
    auto drop
        = m_connection->prepare(QStringLiteral("delete from change_blocks where change = ? and part = ?"));
    drop->bindAll(entry, part);
    drop->exec();
    drop.reset();
    auto update = m_connection->prepare(
        QStringLiteral("update changes set pending = null, state = 'running' where id = ?"));
    update->bindAll(entry);
    update->exec();
    update.reset();
    transaction.commit();
}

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

void ChangeJournal::settle()
{
    std::vector<std::int64_t> unknown;
    std::vector<std::int64_t> stopped;
    {
        auto open = m_connection->prepare(QStringLiteral(
            "select id, host, pid, pending from changes where state in ('pending', 'running')"));
        while (open->next()) {
            if (open->text(1) != QSysInfo::machineHostName() || processAlive(open->int64(2)))
                continue;
            (open->isNull(3) ? stopped : unknown).push_back(open->int64(0));
        }
    }
    if (unknown.empty() && stopped.empty())
        return;
    setSynchronous(false);
    db::Transaction transaction(*m_connection);
    auto markUnknown
        = m_connection->prepare(QStringLiteral("update changes set state = 'unknown' where id = ?"));
    for (std::int64_t id : unknown) {
        markUnknown->reset();
        markUnknown->bindAll(id);
        markUnknown->exec();
    }
    markUnknown.reset();
    auto markStopped = m_connection->prepare(
        QStringLiteral("update changes set state = 'failed', error = ? where id = ?"));
    for (std::int64_t id : stopped) {
        markStopped->reset();
        markStopped->bindAll(QStringLiteral("برنامه پيش از پايان كار بسته شد."), id);
        markStopped->exec();
    }
    markStopped.reset();
    transaction.commit();
}

std::vector<JournalEntry> ChangeJournal::entries()
{
    settle();
    std::vector<JournalEntry> list;
    auto query
        = m_connection->prepare(QStringLiteral("select c.id, c.time, c.user, c.server, c.database, "
                                               "c.operation, c.inputs, c.state, c.error, c.tables,"
                                               " c.committed, c.parts, (select coalesce(sum(row_count), 0) "
                                               "from change_blocks b where b.change = c.id)"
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
        entry.tables = tablesOf(query->text(9));
        entry.committed = parsed(query->text(10)).object();
        entry.parts = query->int64(11);
        entry.rowsKept = query->int64(12);
        list.push_back(std::move(entry));
    }
    return list;
}

std::vector<JournalBlock> ChangeJournal::blocks(std::int64_t entry)
{
    auto query = m_connection->prepare(
        QStringLiteral("select part, table_name, kind, columns, key_columns, code_column, cells, digests,"
                       " emptied from change_blocks where change = ? order by part, position"));
    query->bindAll(entry);
    std::vector<JournalBlock> list;
    while (query->next()) {
        JournalBlock block;
        block.part = query->int64(0);
        block.table = query->text(1);
        block.kind = kindOf(query->text(2));
        block.columns = names(query->text(3));
        block.keyColumns = names(query->text(4));
        block.codeColumn = query->text(5);
        block.emptiedCode = query->int64(8) != 0;
        for (const QCborValue &row : QCborValue::fromCbor(query->bytes(6)).toArray()) {
            std::vector<QVariant> values;
            for (const QCborValue &cell : row.toArray())
                values.push_back(variantOf(cell));
            block.rows.push_back(std::move(values));
        }
        const QByteArray digests = query->bytes(7);
        for (qsizetype at = 0; at + 8 <= digests.size(); at += 8)
            block.digests.push_back(digests.mid(at, 8));
        list.push_back(std::move(block));
    }
    return list;
}

} // namespace sabt
