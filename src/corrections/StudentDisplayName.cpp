#include "StudentDisplayName.h"

#include "connect/SchoolConnection.h"

namespace sabt {

QString studentDisplayName(SchoolConnection &connection, StudentCode code)
{
    // The dialects join texts differently; the name is joined here, with the
    // same result: a null part makes the whole name empty.
    auto q = connection.prepare(
        QStringLiteral("select FirstName, LastName from dbo.Students where StudentCode = ?"));
    q->bindAll(code.value());
    if (!q->next() || q->isNull(0) || q->isNull(1))
        return QString();
    return q->text(0) + QStringLiteral("  ") + q->text(1);
}

} // namespace sabt
