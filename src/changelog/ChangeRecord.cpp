/*
 * Gathers what the steps of a change report into one record. Counts are summed per table wherever
 * the table stands in the list, while rows may join only the last block, so that their order
 * survives; addRecord() sends a part through both.
 */
#include "ChangeRecord.h"

#include <algorithm>
#include <iterator>

namespace sabt {

namespace {

template <typename T> void append(std::vector<T> &into, std::vector<T> &from)
{
    std::move(from.begin(), from.end(), std::back_inserter(into));
}

// Rows that one block can hold: the same table, kind and columns, found
// again the same way.
bool sameBlock(const TableRows &block, const TableRows &rows)
{
    return block.table == rows.table && block.kind == rows.kind && block.columns == rows.columns
        && block.keyColumns == rows.keyColumns && block.codeColumn == rows.codeColumn
        && block.emptiedCode == rows.emptiedCode && block.generated == rows.generated;
}

} // namespace

void addRows(std::vector<TableRows> &into, TableRows rows)
{
    if (rows.rows.empty())
        return;
    // Earlier blocks are not searched: rows of A, then B, then A again stay three blocks, since
    // joining the A rows would lose their place after B.
    if (into.empty() || !sameBlock(into.back(), rows)) {
        into.push_back(std::move(rows));
        return;
    }
    TableRows &last = into.back();
    append(last.rows, rows.rows);
    append(last.movedTo, rows.movedTo);
    append(last.written, rows.written);
    last.rowHashes += rows.rowHashes;
}

std::int64_t TableRows::rowCount() const
{
    if (kind != Kind::AddedRowids)
        return std::int64_t(rows.size());
    std::int64_t count = 0;
    // Both ends count: {5, 7} and {10, 10} give 3 + 1 = 4 rows.
    for (const std::vector<QVariant> &range : rows)
        count += range.at(1).toLongLong() - range.at(0).toLongLong() + 1;
    return count;
}

void addCounts(std::vector<TableChange> &into, const TableChange &change)
{
    auto same = std::find_if(
        into.begin(), into.end(), [&change](const TableChange &c) { return c.table == change.table; });
    if (same == into.end()) {
        into.push_back(change);
        return;
    }
    same->deleted += change.deleted;
    same->moved += change.moved;
    same->written += change.written;
    // The count stays absent until a change reports one, which keeps "none refused" (0) apart from
    // "not counted".
    if (change.refused)
        same->refused = same->refused.value_or(0) + *change.refused;
}

void addRecord(ChangeRecord &record, ChangeRecord part)
{
    for (const TableChange &change : part.tables)
        addCounts(record.tables, change);
    for (TableRows &rows : part.before)
        addRows(record.before, std::move(rows));
}

} // namespace sabt
