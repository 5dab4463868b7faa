#include "ChangeReversal.h"

#include "changelog/ChangeGate.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"

#include <algorithm>

namespace sabt {

Reversal reverseBlocks(SchoolConnection &connection, const std::vector<JournalBlock> &blocks,
    std::int64_t committedParts, ChangeGate &gate, bool preview)
{
    Reversal reversal;
    // Every write is checked by the rows it counts, which a session left
    // with NOCOUNT on (the merge's batch sets it) would not report.
    if (connection.dialect().isSqlServer())
        connection.db().execute(QStringLiteral("SET NOCOUNT OFF"));
    db::Transaction transaction(connection.db());
    {
        BlockReversal blockReversal(connection, reversal.record);
        // The blocks come in the order written: by part, then by position.
        for (auto end = blocks.rbegin(); end != blocks.rend();) {
            const std::int64_t part = end->part;
            const auto begin = std::find_if(
                end, blocks.rend(), [part](const JournalBlock &block) { return block.part != part; });
            const bool inDoubt = part > committedParts;
            if (inDoubt && std::all_of(end, begin, [&](const JournalBlock &block) {
                    return blockReversal.neverWritten(block);
                })) {
                reversal.skippedParts.push_back(part);
            } else {
                for (auto block = end; block != begin; ++block)
                    blockReversal.reverse(*block);
                reversal.reversedParts.push_back(part);
            }
            end = begin;
        }
    }
    if (!preview && !reversal.reversedParts.empty())
        gate.commit(transaction, reversal.record.before);
    return reversal;
}

} // namespace sabt
