#include "Dialect.h"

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

} // namespace sabt
