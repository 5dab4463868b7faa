#include "RegistrationChange.h"

namespace sabt {

QJsonObject registrationInputs(const WorkingContext &context, const StudentCode &studentCode)
{
    return QJsonObject { { QStringLiteral("studentCode"), studentCode.text() },
        { QStringLiteral("year"), context.timeyear }, { QStringLiteral("period"), context.timedore } };
}

} // namespace sabt
