#pragma once

#include "changelog/ChangeJournal.h"
#include "changelog/ChangeRecord.h"
#include "connect/TableCatalog.h"

namespace sabt {

class SchoolConnection;

// Rows a change gave another student code (a moved block), moved back inside
// the caller's transaction, the last pair of codes first. The new code must
// have every moved row as the change left it (by its digest); the old code
// no row of a moved row's key, and none at all when the change left it none.
// Otherwise UndoRefused is thrown. A block whose pairs share no code and
// whose new codes hold only the moved rows goes back with one read and one
// update over a temporary table of its pairs (on SQL Server when its codes
// are whole numbers); every other block pair by pair. What the undo moved
// is added to the record, a block per pair, so that its own undo walks them
// back in turn.
void moveRowsBack(SchoolConnection &connection, const TableCatalog::Table &table, const JournalBlock &block,
    ChangeRecord &record);

} // namespace sabt
