#pragma once

#include "ChangeRecord.h"

namespace sabt {

namespace db {
class Statement;
}

// Every row a query returns, all its columns with the names and values the
// query gives, read to its end: the rows an operation is about to delete or
// move, for the journal.
TableRows readRowsBefore(const QString &table, db::Statement &query);

} // namespace sabt
