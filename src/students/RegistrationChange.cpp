#include "RegistrationChange.h"

#include "changelog/SchoolChange.h"

namespace sabt {

ChangeRecord registrationChange(const SchoolConnection &connection, const QString &operation,
    const WorkingContext &context, const StudentCode &studentCode)
{
    return schoolChange(connection, operation,
        QJsonObject { { QStringLiteral("studentCode"), studentCode.text() },
            { QStringLiteral("year"), context.timeyear }, { QStringLiteral("period"), context.timedore } });
}

} // namespace sabt
