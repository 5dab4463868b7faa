#include "InstanceLookup.h"

#include "SqlServerConnectionString.h"
#include "db/Error.h"

#include <QHostAddress>
#include <QHostInfo>

namespace sabt {

namespace {

// The address whose browser is asked: "." and "(local)" are this machine.
QString browserAddress(const QString &host)
{
    if (host.isEmpty() || isThisMachine(host))
        return QStringLiteral("127.0.0.1");
    if (!QHostAddress(host).isNull())
        return host;
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    if (addresses.isEmpty())
        throw Error(QStringLiteral("رایانه «%1» پیدا نشد.").arg(host));
    return addresses.first().toString();
}

} // namespace

ConnectionSettings withInstancePort(const ConnectionSettings &settings, int timeoutMs, quint16 browserPort)
{
    const QString server = settings.server.trimmed();
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    if (slash < 0 || !isFreeTds(sqlServerDriver(settings)))
        return settings;
    ConnectionSettings direct = settings;
    direct.server = server.left(slash).trimmed();
    if (direct.port == 0)
        direct.port = ServerBrowser(browserAddress(direct.server), browserPort, timeoutMs)
                          .instancePort(server.mid(slash + 1).trimmed());
    return direct;
}

} // namespace sabt
