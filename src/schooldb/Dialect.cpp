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

QString Dialect::substringOfText(const QString &expr, int length, int start, int count) const
{
    if (isSqlServer())
        return QStringLiteral("SUBSTRING(CONVERT(varchar(%1),%2),%3,%4)")
            .arg(QString::number(length), expr, QString::number(start), QString::number(count));
    return QStringLiteral("substr(%1,%2,%3)")
        .arg(toText(expr, length), QString::number(start), QString::number(count));
}

QString Dialect::tempTable(const QString &name) const
{
    if (isSqlServer())
        return QLatin1Char('#') + name;
    return QStringLiteral("temp.") + name;
}

} // namespace sabt
