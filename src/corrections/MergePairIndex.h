#pragma once

#include "CodeMerge.h"

#include <unordered_map>
#include <vector>

namespace sabt {

// The pairs of a set merge found by either of their codes (no code is in two
// pairs): puts the rows the merge's statements hand back, in whatever order,
// in the order of their pairs.
class MergePairIndex {
public:
    explicit MergePairIndex(const std::vector<CodePair> &pairs);

    // Orders rows of one table by pair, the pair found by the row's value of
    // codeColumn; sets withRows[n] for every pair n that had a row. Moved
    // rows get their pair's correct code as movedTo, and a row read after
    // the move gets the incorrect code back in its code column, as it was.
    // Throws sabt::Error when a row is of no pair.
    void order(TableRows &rows, const QString &codeColumn, bool moved, std::vector<bool> &withRows) const;

private:
    const std::vector<CodePair> &m_pairs;
    std::unordered_map<std::int64_t, size_t> m_pairOf;
};

} // namespace sabt
