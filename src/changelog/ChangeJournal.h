#pragma once

#include "ChangeRecord.h"
#include "RowDigest.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace sabt {

namespace db {
class SqliteConnection;
}

// A change as the journal keeps it: its log line and its state.
struct JournalEntry {
    std::int64_t id = 0;
    QString time; // UTC, ISO 8601 with milliseconds
    QString user;
    QString server;
    QString database;
    QString operation;
    QJsonObject inputs;
    // pending (a part written and its commit not yet known), running (parts
    // committed, more to come), done, failed, cancelled, previewed, unknown.
    QString state;
    QString error;
    std::vector<TableChange> tables;
    QJsonObject committed;
    std::int64_t parts = 0; // parts committed
    std::int64_t rowsKept = 0;

    // As sabt log --json prints it: id, time, user, server, database,
    // operation, inputs, tables, outcome (the state), rowsKept, and error and
    // committed when there are any.
    QJsonObject toJson() const;
};

// Rows of one table as the journal keeps them. Deleted rows keep every
// column. Moved rows keep only what finds them again: the key columns'
// values, then the old code, then the new one; columns names every column of
// the table, for the digest. Overwritten rows keep the key columns and the
// old values (every column); added rows their key columns. Every row but a deleted one has
// a digest of itself as the change left it (rowDigest()).
struct JournalBlock {
    std::int64_t part = 0;
    QString table;
    TableRows::Kind kind = TableRows::Kind::Deleted;
    QStringList columns;
    QStringList keyColumns;
    QString codeColumn;
    bool emptiedCode = false; // see TableRows
    std::vector<std::vector<QVariant>> rows;
    std::vector<QByteArray> digests;
};

// The journal: a SQLite file (WAL) in the user's data folder holding every
// change sabt made or tried, and what each deleted, moved, overwrote or
// added, so that none is lost for good.
//
//   changes (id, time, user, host, pid, server, database, operation, inputs,
//            state, error, tables, committed, parts, pending)
//   change_blocks (change, part, position, table_name, kind, columns,
//                  key_columns, code_column, emptied, cells, digests)
//
// A change is written before its database commits: writePart() is on disk
// (synchronous FULL) when it returns, and only then may the database commit.
// cells is CBOR: an array of rows, each an array of values.
class ChangeJournal {
public:
    // Opens the journal file, creating it readable by the user only. Throws
    // sabt::Error naming the file.
    explicit ChangeJournal(const QString &path);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal &) = delete;
    ChangeJournal &operator=(const ChangeJournal &) = delete;

    // Adds an entry for the stamp (operation, server, database, inputs) in
    // state running and returns its id.
    std::int64_t begin(const ChangeRecord &stamp, const QString &time, const QString &user);
    // Keeps the part's rows under the entry, marked pending, durably.
    void writePart(std::int64_t entry, std::int64_t part, const std::vector<TableRows> &rows);
    // The database committed the pending part.
    void partCommitted(std::int64_t entry, std::int64_t part);
    // The database did not commit it: its rows are dropped.
    void partRolledBack(std::int64_t entry, std::int64_t part);
    // Whether the database committed the pending part is not known.
    void partUnknown(std::int64_t entry);
    // The run's end: its state, error, counts and what it committed.
    void finish(std::int64_t entry, const ChangeRecord &record);

    // Every entry, oldest first, after settling those whose program stopped
    // without finishing them: a pending part makes the entry unknown; parts
    // all committed make it failed, with what it committed.
    std::vector<JournalEntry> entries();
    std::vector<JournalBlock> blocks(std::int64_t entry);

    const QString &path() const { return m_path; }

private:
    void settle();
    void setSynchronous(bool full);

    QString m_path;
    std::unique_ptr<db::SqliteConnection> m_connection;
};

} // namespace sabt
