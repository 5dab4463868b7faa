#include "RowsBefore.h"

#include "db/Statement.h"

namespace sabt {

TableRows readRowsBefore(const QString &table, db::Statement &query)
{
    TableRows rows { table, {}, {} };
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
    }
    return rows;
}

} // namespace sabt
