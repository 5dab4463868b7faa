#pragma once

#include "changelog/ChangeJournal.h"
#include "changelog/ChangeRecord.h"
#include "db/Error.h"

#include <vector>

namespace sabt {

class ChangeGate;
class SchoolConnection;

// An undo that would write over work done since the change: a row the change
// left is no longer as it left it, or a row now stands where the undo would
// put one back. The message names the table, the student code and the key.
class UndoRefused : public Error {
public:
    using Error::Error;
};

// Reverses a change from its journal blocks, the last written first, in one
// transaction on the connection:
// - rows the change deleted are inserted again, every column as it was;
// - rows it moved to another student code are moved back;
// - rows it overwrote get their old values back;
// - rows it added are deleted.
// Before each block is written, every row of it is checked to be as the
// change left it (by its digest), and no row may stand where one is put
// back: otherwise UndoRefused is thrown and the transaction rolls back. The
// journal's table and column names are taken only when the catalog has
// them. The undo commits through the gate with what it deleted, moved,
// overwrote and added, so that it can itself be undone; a preview runs every
// statement and rolls them back.
ChangeRecord reverseBlocks(
    SchoolConnection &connection, const std::vector<JournalBlock> &blocks, ChangeGate &gate, bool preview);

} // namespace sabt
