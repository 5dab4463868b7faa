#pragma once

#include "changelog/ChangeJournal.h"
#include "changelog/ChangeRecord.h"
#include "connect/TableCatalog.h"

namespace sabt {

class SchoolConnection;

// Rows a set-based insert added, kept by their rowids (an AddedRowids
// block), deleted inside the caller's transaction, the last range first.
// Every rowid of a range must hold its row as the change left it (its
// db::RowHash), and no other row may stand between: otherwise UndoRefused
// is thrown, naming the row by its key (or its rowid when it is gone). What
// the undo deleted is added to the record, every column, so that its own
// undo inserts the rows again.
void removeAddedRowids(SchoolConnection &connection, const TableCatalog::Table &table,
    const JournalBlock &block, ChangeRecord &record);

// Whether none of the block's rowids holds a row: what tells that its insert
// never committed.
bool addedRowidsAbsent(
    SchoolConnection &connection, const TableCatalog::Table &table, const JournalBlock &block);

} // namespace sabt
