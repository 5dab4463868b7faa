/*
 * Reads the database's tables, columns and keys through the dialect's catalog queries, then
 * answers lookups from memory. read() folds one result row per column into one entry per table,
 * and a second query marks the tables with an identity column. find() and column() ignore case and
 * return the catalog's own spelling.
 */
#include "TableCatalog.h"

#include "connect/SchoolConnection.h"
#include "db/Statement.h"

namespace sabt {

TableCatalog TableCatalog::read(SchoolConnection &connection)
{
    const Dialect &dialect = connection.dialect();
    TableCatalog catalog;
    {
        auto columns = connection.prepare(dialect.tableColumnsQuery());
        while (columns->next()) {
            const QString table = columns->text(QStringLiteral("tablename"));
            const QString column = columns->text(QStringLiteral("columnname"));
            // Compares with the last table alone, so the query must return a table's columns
            // together; a table whose rows were split would get two entries.
            if (catalog.m_tables.empty() || catalog.m_tables.back().name != table)
                catalog.m_tables.push_back({ table, {}, {}, {}, false });
            Table &entry = catalog.m_tables.back();
            entry.columns << column;
            if (columns->int64(QStringLiteral("inkey")) != 0)
                entry.keyColumns << column;
            if (column.compare(QLatin1StringView("studentcode"), Qt::CaseInsensitive) == 0)
                entry.codeColumn = column;
        }
    }
    const QString identity = dialect.identityColumnsQuery();
    // A dialect may give no identity query; hasIdentity then stays false throughout.
    if (!identity.isEmpty()) {
        auto tables = connection.prepare(identity);
        while (tables->next()) {
            for (Table &table : catalog.m_tables) {
                if (table.name == tables->text(QStringLiteral("tablename")))
                    table.hasIdentity = true;
            }
        }
    }
    return catalog;
}

const TableCatalog::Table *TableCatalog::find(const QString &name) const
{
    for (const Table &table : m_tables) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    // A found pointer leads into m_tables and is good only as long as the catalog lives unchanged.
    return nullptr;
}

QString TableCatalog::column(const Table &table, const QString &name)
{
    for (const QString &column : table.columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    // Empty means no such column; columnsOf() throws on it.
    return QString();
}

} // namespace sabt
