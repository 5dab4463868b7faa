#pragma once

#include "ChangeRecord.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace sabt {

namespace db {
class SqliteConnection;
}

// The journal beside the change log: a SQLite file that keeps the rows each
// change deleted or moved, every column with its type, under one entry per
// change. Entries are only ever added.
//
//   entries (id, time, operation, server, database)
//   entry_rows (entry, position, table_name, columns, cell_values)
//
// columns is a JSON array of the column names; cell_values a JSON array of
// the row's values in the same order, each null or an object of one member
// naming its type: {"integer": "<decimal>"} (text, so that no digit of a
// 64-bit number is lost), {"real": n}, {"text": "..."} or {"bytes": "<base64>"}.
class ChangeJournal {
public:
    // Opens the journal file, creating it readable by the user only. Throws
    // sabt::Error.
    explicit ChangeJournal(const QString &path);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal &) = delete;
    ChangeJournal &operator=(const ChangeJournal &) = delete;

    // Adds an entry with the record's rows before, in one transaction, and
    // returns its id. Throws sabt::Error.
    std::int64_t add(const ChangeRecord &record, const QString &time);
    // The rows of an entry, table by table in the order they were added.
    std::vector<TableRows> rows(std::int64_t entry);

private:
    std::unique_ptr<db::SqliteConnection> m_connection;
};

} // namespace sabt
