#pragma once

#include "ReferenceAttachment.h"
#include "RestoreColumns.h"
#include "changelog/ChangeRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace sabt {

namespace db {
class Connection;
}

// A table restored by one statement.
struct WholeTable {
    std::int64_t written = 0;
    QStringList log; // a line per value stored as null
    TableRows added; // AddedRowids
};

// Restores a local table of the attached file into a SQLite school table
// by one INSERT ... SELECT over the whole table, inside the caller's
// transaction, with the same values and log lines the restore row by row
// gives: the SQL takes the values every numeric column takes as they are
// (numbers, and nulls); a row with any other value in such a column is
// read back, and its values and lines are those of restoredValue(). Every
// row keeps the local table's order. None, with nothing written, when a
// statement over the whole table cannot do it: the destination refuses a
// row (the restore row by row then names each), or a table has no rowid to
// keep the order or the rows added by.
std::optional<WholeTable> restoreWholeTable(db::Connection &db, const QString &localTable,
    const QString &destination, const std::vector<ColumnPair> &pairs);

} // namespace sabt
