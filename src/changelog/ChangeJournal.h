#pragma once

#include "ChangeRecord.h"
#include "JournalEntry.h"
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

// The journal: a SQLite file (WAL) in the user's data folder holding every
// change sabt made or tried, and what each deleted, moved, overwrote or
// added, so that none is lost for good.
//
//   changes (id, time, user, host, pid, server, database, operation, inputs,
//            state, error, tables, committed, parts, pending)
//   change_parts (change, part, blocks, rows, digest, tables, committed)
//   change_blocks (change, part, position, table_name, kind, columns,
//                  key_columns, code_column, emptied, row_count, cells,
//                  digests, digest)
//
// A change is written before its database commits: writePart() is on disk
// (synchronous FULL) when it returns, and only then may the database commit.
// Each part records how many blocks and rows it holds and a digest of its
// blocks, and each block a digest of itself (JournalBlockCodec), so that a
// damaged entry is found before an undo writes anything from it.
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
    // Keeps the part's rows under the entry, marked pending, durably, with
    // the rows per table and what the run will have committed once the part
    // commits (committed; empty keeps what the part before said).
    void writePart(std::int64_t entry, std::int64_t part, const std::vector<TableRows> &rows,
        const QJsonObject &committed = {});
    // The database committed the pending part.
    void partCommitted(std::int64_t entry, std::int64_t part);
    // The database did not commit it: its rows are dropped.
    void partRolledBack(std::int64_t entry, std::int64_t part);
    // Whether the database committed the pending part is not known.
    void partUnknown(std::int64_t entry);
    // The run's end: its state, error, counts and what it committed.
    void finish(std::int64_t entry, const ChangeRecord &record);

    // Every entry, oldest first, after settling those whose program stopped
    // without finishing them (settleStopped()).
    std::vector<JournalEntry> entries();
    // What an entry keeps, block by block in the order written. Throws
    // sabt::Error naming the journal when a block is damaged.
    std::vector<JournalBlock> blocks(std::int64_t entry);
    // blocks(), and the entry's parts checked against what each part
    // recorded of itself (its blocks, rows and digest): what an undo reads.
    std::vector<JournalBlock> verifiedBlocks(std::int64_t entry);

    const QString &path() const { return m_path; }

private:
    // Puts the journal in WAL mode and makes its tables, when not yet done.
    void makeTables();
    std::vector<JournalBlock> readBlocks(std::int64_t entry, bool verify);
    void setSynchronous(bool full);

    QString m_path;
    std::unique_ptr<db::SqliteConnection> m_connection;
};

} // namespace sabt
