#include "Dialect.h"

#include <QStringList>

namespace sabt {

QString Dialect::quote(const QString &identifier) const
{
    if (isSqlServer()) {
        QString escaped = identifier;
        escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
        return QLatin1Char('[') + escaped + QLatin1Char(']');
    }
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString Dialect::toText(const QString &expr, int length) const
{
    if (isSqlServer())
        return QStringLiteral("convert(nvarchar(%1),%2)").arg(length).arg(expr);
    return QStringLiteral("substr(CAST(%1 AS TEXT),1,%2)").arg(expr).arg(length);
}

QString Dialect::lockedRead() const
{
    return isSqlServer() ? QStringLiteral(" WITH (UPDLOCK, HOLDLOCK)") : QString();
}

QString Dialect::savepoint(const QString &name) const
{
    return (isSqlServer() ? QStringLiteral("SAVE TRANSACTION ") : QStringLiteral("SAVEPOINT ")) + name;
}

QString Dialect::releaseSavepoint(const QString &name) const
{
    return isSqlServer() ? QString() : QStringLiteral("RELEASE ") + name;
}

QString Dialect::rollbackToSavepoint(const QString &name) const
{
    return (isSqlServer() ? QStringLiteral("ROLLBACK TRANSACTION ") : QStringLiteral("ROLLBACK TO ")) + name;
}

QString Dialect::tempTable(const QString &name) const
{
    if (isSqlServer())
        return QLatin1Char('#') + name;
    return QStringLiteral("temp.") + name;
}

QString Dialect::tempTableIfMissing(const QString &name, const QString &definitions) const
{
    if (isSqlServer())
        return QStringLiteral("IF OBJECT_ID('tempdb..%1') IS NULL CREATE TABLE %1 (%2)")
            .arg(tempTable(name), definitions);
    return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(name, definitions);
}

QString Dialect::wholeNumberType() const
{
    return isSqlServer() ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
}

QStringList Dialect::emptyTempCopy(
    const QString &name, const QString &table, const QStringList &columns, const QString &extra) const
{
    const QString temp = tempTable(name);
    QStringList quoted;
    for (const QString &column : columns)
        quoted << quote(column);
    QString list = quoted.isEmpty() ? QStringLiteral("*") : quoted.join(QStringLiteral(", "));
    if (!extra.isEmpty())
        list += QStringLiteral(", ") + extra;
    if (isSqlServer())
        return { QStringLiteral(
            "IF OBJECT_ID('tempdb..%1') IS NOT NULL DROP TABLE %1;\n"
            "SELECT %3 INTO %1 FROM %2 WHERE 1 = 0 UNION ALL SELECT %3 FROM %2 WHERE 1 = 0")
                     .arg(temp, table, list) };
    return { QStringLiteral("DROP TABLE IF EXISTS ") + temp,
        QStringLiteral("CREATE TABLE %1 AS SELECT %3 FROM %2 WHERE 1 = 0").arg(temp, table, list) };
}

QString Dialect::tableColumnsQuery() const
{
    if (isSqlServer()) {
        return QStringLiteral(
            "SELECT t.name AS tablename, c.name AS columnname,"
            " CASE WHEN k.COLUMN_NAME IS NULL THEN 0 ELSE 1 END AS inkey"
            " FROM sys.tables t INNER JOIN sys.columns c ON c.object_id = t.object_id"
            " LEFT JOIN (INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc"
            " INNER JOIN INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE k"
            " ON k.CONSTRAINT_SCHEMA = tc.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = tc.CONSTRAINT_NAME"
            " AND k.TABLE_NAME = tc.TABLE_NAME)"
            " ON tc.CONSTRAINT_TYPE = 'PRIMARY KEY' AND tc.TABLE_SCHEMA = 'dbo' AND tc.TABLE_NAME = t.name"
            " AND k.COLUMN_NAME = c.name"
            " WHERE SCHEMA_NAME(t.schema_id) = 'dbo'"
            " ORDER BY t.name, c.column_id");
    }
    return QStringLiteral("SELECT m.name AS tablename, c.name AS columnname,"
                          " CASE WHEN c.pk > 0 THEN 1 ELSE 0 END AS inkey"
                          " FROM dbo.sqlite_master m INNER JOIN pragma_table_info(m.name, 'dbo') c"
                          " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                          " ORDER BY m.name COLLATE NOCASE, m.name, c.name COLLATE NOCASE");
}

QString Dialect::identityColumnsQuery() const
{
    if (!isSqlServer())
        return QString();
    return QStringLiteral("SELECT DISTINCT t.name AS tablename FROM sys.tables t"
                          " INNER JOIN sys.columns c ON c.object_id = t.object_id"
                          " WHERE SCHEMA_NAME(t.schema_id) = 'dbo' AND c.is_identity = 1");
}

QString Dialect::tablesWithColumns(int columnCount) const
{
    QStringList marks;
    for (int i = 0; i < columnCount; ++i)
        marks << QStringLiteral("?");
    const QString having
        = QStringLiteral(" having count(distinct lower(c.name)) = %1 order by table_name").arg(columnCount);
    if (isSqlServer()) {
        return QStringLiteral("select s.name as schema_name, t.name as table_name from sys.tables t"
                              " join sys.schemas s on s.schema_id = t.schema_id"
                              " join sys.columns c on c.object_id = t.object_id"
                              " where lower(c.name) in (%1) group by s.name, t.name")
                   .arg(marks.join(QLatin1Char(',')))
            + having;
    }
    return QStringLiteral("select 'dbo' as schema_name, m.name as table_name from dbo.sqlite_master m"
                          " join pragma_table_info(m.name, 'dbo') c"
                          " where m.type = 'table' and lower(c.name) in (%1) group by m.name")
               .arg(marks.join(QLatin1Char(',')))
        + having;
}

} // namespace sabt
