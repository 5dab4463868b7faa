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
            catalog.m_tables.push_back({ table, {}, {}, {}, false, {} });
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

void TableCatalog::readGenerated(SchoolConnection &connection)
{
    const QString query = connection.dialect().isSqlServer()
        ? QStringLiteral("SELECT t.name AS tablename, c.name AS columnname FROM sys.tables t"
                         " INNER JOIN sys.columns c ON c.object_id = t.object_id"
                         " WHERE SCHEMA_NAME(t.schema_id) = 'dbo'"
                         " AND (c.is_computed = 1 OR TYPE_NAME(c.system_type_id) = 'timestamp')")
        : QStringLiteral("SELECT m.name AS tablename, c.name AS columnname"
                         " FROM dbo.sqlite_master m INNER JOIN pragma_table_xinfo(m.name, 'dbo') c"
                         " WHERE m.type = 'table' AND c.hidden IN (2, 3)");
    auto columns = connection.prepare(query);
    while (columns->next()) {
        const QString name = columns->text(QStringLiteral("tablename"));
        for (Table &table : m_tables) {
            if (table.name.compare(name, Qt::CaseInsensitive) == 0)
                table.generated << columns->text(QStringLiteral("columnname"));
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

QStringList TableCatalog::insertable(const Table &table, const QStringList &columns)
{
    QStringList kept;
    for (const QString &name : columns) {
        if (!table.generated.contains(name, Qt::CaseInsensitive))
            kept << name;
    }
    return kept;
}

} // namespace sabt
