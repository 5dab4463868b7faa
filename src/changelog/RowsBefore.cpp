/*
 * Reads a query's remaining rows into a TableRows block, either one the caller already has or a
 * new one of a given table and kind. Column names are taken once, so later results added to the
 * same block must have the same columns in the same order.
 */
#include "RowsBefore.h"

#include "db/Statement.h"

namespace sabt {

std::int64_t readRows(db::Statement &query, TableRows &rows)
{
    std::int64_t count = 0;
    while (query.next()) {
        if (rows.columns.isEmpty()) {
            for (int column = 0; column < query.columnCount(); ++column)
                rows.columns << query.columnName(column);
        }
        std::vector<QVariant> row;
        row.reserve(size_t(query.columnCount()));
        for (int column = 0; column < query.columnCount(); ++column)
            row.push_back(query.value(column));
        rows.rows.push_back(std::move(row));
        ++count;
    }
    // Reached with no columns when the result had no rows; the block still gets their names.
    if (rows.columns.isEmpty()) {
        for (int column = 0; column < query.columnCount(); ++column)
            rows.columns << query.columnName(column);
    }
    return count;
}

TableRows readRowsBefore(const QString &table, db::Statement &query, TableRows::Kind kind)
{
    TableRows rows;
    rows.table = table;
    rows.kind = kind;
    readRows(query, rows);
    return rows;
}

} // namespace sabt
