#include "ColumnType.h"

#include <QChar>

namespace sabt::db {

namespace {

// The length of a declared text type, "NVARCHAR ( 40 )" → 40; 0 when none.
// Read by hand, as the driver's names are: the database layer runs on any
// thread, and a regular expression keeps a stack per thread.
int declaredLength(const QString &name)
{
    const auto blanks = [&](qsizetype at) {
        while (at < name.size() && name[at].isSpace())
            ++at;
        return at;
    };
    for (qsizetype open = name.indexOf(QLatin1Char('(')); open >= 0;
         open = name.indexOf(QLatin1Char('('), open + 1)) {
        const qsizetype first = blanks(open + 1);
        qsizetype end = first;
        while (end < name.size() && name[end] >= QLatin1Char('0') && name[end] <= QLatin1Char('9'))
            ++end;
        const qsizetype close = blanks(end);
        if (end > first && close < name.size() && name[close] == QLatin1Char(')'))
            return QStringView(name).mid(first, end - first).toInt();
    }
    return 0;
}

} // namespace

ColumnType ColumnType::fromDeclared(const QString &declared)
{
    const QString name = declared.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    if (name.contains(QLatin1String("INT")) || name == QLatin1String("BIT"))
        return { Kind::Integer };
    if (name.contains(QLatin1String("CHAR")) || name.contains(QLatin1String("TEXT"))
        || name.contains(QLatin1String("CLOB"))) {
        return { Kind::Text, declaredLength(name) };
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
