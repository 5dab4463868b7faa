#pragma once

#include "ChangeRecord.h"

namespace sabt {

namespace db {
class Statement;
}

// Every row of the statement's current result set, all its columns with the
// names and values the query gives, read to its end and added to rows (its
// columns taken from the result when it has none yet). Returns how many.
std::int64_t readRows(db::Statement &query, TableRows &rows);

// The rows of a query as one block of that table and kind.
TableRows readRowsBefore(
    const QString &table, db::Statement &query, TableRows::Kind kind = TableRows::Kind::Deleted);

} // namespace sabt
