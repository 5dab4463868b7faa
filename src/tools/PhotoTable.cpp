/*
 * Picks the table by asking the kind predicates in turn; a kind that none of them accepts throws
 * Error.
 */
#include "PhotoTable.h"

#include "db/Error.h"
#include "schooldb/WorkingContext.h"

namespace sabt {

QString photoTable(int kind)
{
    if (isNiroKind(kind))
        return QStringLiteral("StudentPhotos");
    if (isRahnamaeeKind(kind) || isTosifiKind(kind))
        return QStringLiteral("StudentInfos");
    throw Error(QStringLiteral("اين پايگاه جدول عكس دانش آموزان را ندارد."));
}

} // namespace sabt
