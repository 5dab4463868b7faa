#pragma once

#include "BlockReversal.h"
#include "changelog/ChangeJournal.h"
#include "changelog/ChangeRecord.h"

#include <cstdint>
#include <vector>

namespace sabt {

class ChangeGate;
class SchoolConnection;

// What a reversal did: its record, and the parts it left alone because the
// database never had them.
struct Reversal {
    ChangeRecord record;
    std::vector<std::int64_t> reversedParts;
    std::vector<std::int64_t> skippedParts;
};

// Reverses a change from its journal blocks in one transaction on the
// connection: part by part, the last first, and in each part block by block,
// the last written first (BlockReversal). A part after the committedParts
// first, whose commit was never learned, is left alone when the database
// holds none of its writes; otherwise it is reversed as any other, and a
// part half there is refused by the first row that is not as the change left
// it. The undo commits through the gate with what it deleted, moved,
// overwrote and added, so that it can itself be undone; a preview runs every
// statement and rolls them back. When no part is reversed, nothing is
// committed.
Reversal reverseBlocks(SchoolConnection &connection, const std::vector<JournalBlock> &blocks,
    std::int64_t committedParts, ChangeGate &gate, bool preview);

} // namespace sabt
