#include "TableCatalog.h"

#include "SchoolConnection.h"
#include "db/Statement.h"

namespace sabt {

TableCatalog TableCatalog::read(SchoolConnection &connection)
{
    TableCatalog catalog;
    auto columns = connection.prepare(connection.dialect().tableColumnsQuery());
    while (columns->next()) {
        const QString table = columns->text(QStringLiteral("tablename"));
        const QString column = columns->text(QStringLiteral("columnname"));
        if (catalog.m_tables.empty() || catalog.m_tables.back().name != table)
            catalog.m_tables.push_back({ table, {}, {}, {}, false });
        Table &entry = catalog.m_tables.back();
        entry.columns << column;
        if (columns->int64(QStringLiteral("inkey")) != 0)
            entry.keyColumns << column;
        if (column.compare(QLatin1StringView("studentcode"), Qt::CaseInsensitive) == 0)
            entry.codeColumn = column;
    }
    return catalog;
}

void TableCatalog::readIdentities(SchoolConnection &connection)
{
    const QString query = connection.dialect().identityColumnsQuery();
    if (query.isEmpty())
        return;
    auto tables = connection.prepare(query);
    while (tables->next()) {
        for (Table &table : m_tables) {
            if (table.name == tables->text(QStringLiteral("tablename")))
                table.hasIdentity = true;
        }
    }
}

const TableCatalog::Table *TableCatalog::find(const QString &name) const
{
    for (const Table &table : m_tables) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

QString TableCatalog::column(const Table &table, const QString &name)
{
    for (const QString &column : table.columns) {
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    }
    return QString();
}

} // namespace sabt
