#include "SqlServerOpen.h"

#include "InstanceLookup.h"
#include "SqlServerConnectionString.h"
#include "db/OdbcConnection.h"

#include <QDeadlineTimer>

namespace sabt {

namespace {

// How long the instance lookup waits when the login timeout is 0 (no
// limit): as long as FreeTDS would ask itself.
constexpr int unlimitedLookupMs = 16000;

// Whole seconds left before the deadline, at least one: a driver takes its
// timeouts in seconds, and 0 would mean none.
int secondsLeft(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(1, (deadline.remainingTime() + 999) / 1000));
}

} // namespace

std::unique_ptr<db::Connection> openSqlServer(const ConnectionSettings &settings, FirstQueries firstQueries)
{
    const bool limited = settings.loginTimeoutSeconds > 0;
    const QDeadlineTimer deadline(std::chrono::seconds(qMax(0, settings.loginTimeoutSeconds)));
    // What the lookup took is not given to the login again.
    const ConnectionSettings direct = withInstancePort(
        settings, limited ? static_cast<int>(deadline.remainingTime()) : unlimitedLookupMs);
    auto connection = std::make_unique<db::OdbcConnection>(sqlServerConnectionString(direct),
        limited ? secondsLeft(deadline) : 0,
        limited && firstQueries == FirstQueries::WithinLoginTimeout ? secondsLeft(deadline)
                                                                    : settings.queryTimeoutSeconds);
    return connection;
}

} // namespace sabt
