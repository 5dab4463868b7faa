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

QString Dialect::tempTable(const QString &name) const
{
    if (isSqlServer())
        return QLatin1Char('#') + name;
    return QStringLiteral("temp.") + name;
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
