#include "LoggedChange.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"

namespace sabt {

LoggedChange runLoggedChange(SchoolConnection &connection, const QString &operation,
    const QJsonObject &inputs, bool preview, const std::function<ChangeRecord()> &change, ChangeLog &log)
{
    const auto stamp = [&](ChangeRecord &record) {
        record.operation = operation;
        record.server = connection.serverName();
        record.database = connection.databaseName();
        record.inputs = inputs;
    };
    LoggedChange result;
    try {
        result.record = change();
    } catch (const std::exception &error) {
        ChangeRecord failed;
        stamp(failed);
        failed.outcome = ChangeRecord::Outcome::Failed;
        failed.error = errorLogText(error);
        if (const auto problem = log.append(failed))
            throw Error(errorText(error) + QLatin1Char('\n') + *problem);
        throw;
    }
    stamp(result.record);
    result.record.outcome = preview ? ChangeRecord::Outcome::Previewed : ChangeRecord::Outcome::Done;
    result.logProblem = log.append(result.record);
    return result;
}

} // namespace sabt
