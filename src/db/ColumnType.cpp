#include "ColumnType.h"

#include <QRegularExpression>

namespace sabt::db {

ColumnType ColumnType::fromDeclared(const QString &declared)
{
    const QString name = declared.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    if (name.contains(QLatin1String("INT")) || name == QLatin1String("BIT"))
        return { Kind::Integer };
    if (name.contains(QLatin1String("CHAR")) || name.contains(QLatin1String("TEXT"))
        || name.contains(QLatin1String("CLOB"))) {
        static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const QRegularExpressionMatch match = size.match(name);
        return { Kind::Text, match.hasMatch() ? match.captured(1).toInt() : 0 };
    }
    if (name.contains(QLatin1String("BLOB")) || name.contains(QLatin1String("BINARY"))
        || name == QLatin1String("IMAGE"))
        return { Kind::Bytes };
    if (name.contains(QLatin1String("REAL")) || name.contains(QLatin1String("FLOA"))
        || name.contains(QLatin1String("DOUB")) || name.contains(QLatin1String("DEC"))
        || name.contains(QLatin1String("NUMERIC")) || name.contains(QLatin1String("MONEY")))
        return { Kind::Real };
    // Dates, times and every other type read as text.
    return { Kind::Text };
}

} // namespace sabt::db
