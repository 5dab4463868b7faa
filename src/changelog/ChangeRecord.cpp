#include "ChangeRecord.h"

#include <algorithm>
#include <iterator>

namespace sabt {

namespace {

template <typename T> void append(std::vector<T> &into, std::vector<T> &from)
{
    std::move(from.begin(), from.end(), std::back_inserter(into));
}

} // namespace

void addRows(std::vector<TableRows> &into, TableRows rows)
{
    if (rows.rows.empty())
        return;
    auto same = std::find_if(into.begin(), into.end(), [&rows](const TableRows &block) {
        return block.table == rows.table && block.kind == rows.kind && block.columns == rows.columns
            && block.keyColumns == rows.keyColumns && block.codeColumn == rows.codeColumn
            && block.emptiedCode == rows.emptiedCode;
    });
    if (same == into.end()) {
        into.push_back(std::move(rows));
        return;
    }
    append(same->rows, rows.rows);
    append(same->movedTo, rows.movedTo);
    append(same->written, rows.written);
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
