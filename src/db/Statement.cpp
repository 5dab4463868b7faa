#include "Statement.h"

#include "Error.h"

namespace sabt::db {

std::int64_t Statement::exec()
{
    std::int64_t affected = 0;
    do {
        while (next()) {
        }
        affected = rowsAffected();
    } while (nextResult());
    return affected;
}

int Statement::columnIndex(const QString &name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Statement::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return index;
}

} // namespace sabt::db
