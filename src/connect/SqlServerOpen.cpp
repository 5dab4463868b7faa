#include "SqlServerOpen.h"

#include "ServerBrowser.h"
#include "SqlServerConnectionString.h"
#include "db/Error.h"
#include "db/OdbcConnection.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>

namespace sabt {

namespace {

// How long the instance lookup waits when the login timeout is 0 (no limit).
constexpr int unlimitedLookupMs = 15000;

// The address a host part names: this machine's for "." and "(local)", an
// IP address as written, a name as the resolver gives it; empty when the
// name has no address (the driver then reports it).
QString hostAddress(const QString &host)
{
    if (isThisMachine(host))
        return QStringLiteral("127.0.0.1");
    if (!QHostAddress(host).isNull())
        return host;
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    return addresses.isEmpty() ? QString() : addresses.constFirst().toString();
}

// FreeTDS asks a named instance's port of that machine's SQL Server Browser
// sixteen times, a second apart, whatever the login timeout: a missing
// Browser (".\sqlexpress" on a machine without one) froze a connection for
// 16 seconds. The program asks first, within the login timeout, and gives
// FreeTDS the port. Other drivers, and a port given, are left as they are.
ConnectionSettings withInstancePort(ConnectionSettings settings)
{
    if (settings.port > 0 || !isFreeTds(sqlServerDriver(settings)))
        return settings;
    const QString server = settings.server.trimmed();
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    const QString instance = slash < 0 ? QString() : server.mid(slash + 1);
    const QString address = instance.isEmpty() ? QString() : hostAddress(server.left(slash));
    if (address.isEmpty())
        return settings;
    const int timeoutMs
        = settings.loginTimeoutSeconds > 0 ? settings.loginTimeoutSeconds * 1000 : unlimitedLookupMs;
    const std::optional<quint16> port
        = ServerBrowser(address, ServerBrowser::DefaultPort, timeoutMs).instancePort(instance);
    if (!port)
        throw Error(QStringLiteral("نمونه «%1» روي «%2» پيدا نشد: سرويس SQL Server Browser آن رايانه در %3 "
                                   "ثانيه درگاه آن را نگفت. نام نمونه را بررسي كنيد يا درگاه را بدهيد.")
                        .arg(instance, server.left(slash))
                        .arg(timeoutMs / 1000));
    settings.port = *port;
    return settings;
}

} // namespace

std::unique_ptr<db::Connection> openSqlServer(const ConnectionSettings &settings)
{
    QElapsedTimer clock;
    clock.start();
    ConnectionSettings resolved = withInstancePort(settings);
    // The lookup and the login share the login timeout.
    if (resolved.loginTimeoutSeconds > 0)
        resolved.loginTimeoutSeconds
            = qMax(1, resolved.loginTimeoutSeconds - static_cast<int>(clock.elapsed() / 1000));
    return std::make_unique<db::OdbcConnection>(
        sqlServerConnectionString(resolved), resolved.loginTimeoutSeconds, resolved.queryTimeoutSeconds);
}

} // namespace sabt
