#include "ServerBrowser.h"

#include "SortedNames.h"
#include "db/Error.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace sabt {

namespace {

// SQL Server Resolution Protocol message types.
constexpr char unicastRequest = 0x03; // every instance of the machine
constexpr char instanceRequest = 0x04; // one named instance
constexpr char serverResponse = 0x05;

bool isBroadcastAddress(const QHostAddress &address)
{
    if (address.isBroadcast())
        return true;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!entry.broadcast().isNull() && entry.broadcast().isEqual(address))
                return true;
        }
    }
    return false;
}

QHostAddress unicastTarget(const QString &text)
{
    QHostAddress address;
    if (!address.setAddress(text.trimmed()))
        throw Error(QStringLiteral("نشانی «%1» برای جستجوی سرورها یک نشانی IP نیست.").arg(text));
    if (address.isMulticast() || address.isNull() || address == QHostAddress(QHostAddress::AnyIPv4)
        || address == QHostAddress(QHostAddress::AnyIPv6) || isBroadcastAddress(address))
        throw Error(
            QStringLiteral("نشانی «%1» برای جستجوی سرورها باید نشانی یک رایانه باشد، نه یک شبکه.").arg(text));
    return address;
}

// The ";"-separated fields of a well-formed reply; empty for anything else.
QStringList replyFields(const QByteArray &datagram)
{
    if (datagram.size() < 3 || datagram.at(0) != serverResponse)
        return {};
    const int size = static_cast<quint8>(datagram.at(1)) | (static_cast<quint8>(datagram.at(2)) << 8);
    if (size > datagram.size() - 3)
        return {};
    return QString::fromUtf8(datagram.mid(3, size)).split(QLatin1Char(';'));
}

} // namespace

ServerBrowser::ServerBrowser(QString address, quint16 port, int timeoutMs)
    : m_address(std::move(address))
    , m_port(port)
    , m_timeoutMs(timeoutMs)
{ }

std::optional<quint16> ServerBrowser::parseInstancePort(const QByteArray &datagram, const QString &instance)
{
    // "ServerName;HOST;InstanceName;NAME;...;tcp;PORT;...;;", one instance.
    const QStringList fields = replyFields(datagram);
    bool named = false;
    std::optional<quint16> port;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString &name = fields.at(i);
        if (name.compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
            named = fields.at(i + 1).trimmed().compare(instance, Qt::CaseInsensitive) == 0;
        if (name.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const uint number = fields.at(i + 1).toUInt(&ok);
            if (ok && number > 0 && number <= 65535)
                port = static_cast<quint16>(number);
        }
    }
    return named ? port : std::nullopt;
}

QStringList ServerBrowser::parseReply(const QByteArray &datagram)
{
    const QStringList fields = replyFields(datagram);

    // Each instance reads "ServerName;HOST;InstanceName;NAME;IsClustered;...;;".
    QStringList names;
    for (qsizetype i = 0; i + 3 < fields.size(); ++i) {
        if (fields.at(i).compare(QLatin1String("ServerName"), Qt::CaseInsensitive) != 0
            || fields.at(i + 2).compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) != 0)
            continue;
        const QString host = fields.at(i + 1).trimmed();
        const QString instance = fields.at(i + 3).trimmed();
        if (host.isEmpty() || instance.isEmpty())
            continue;
        if (instance.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0)
            names << host;
        else
            names << host + QLatin1Char('\\') + instance;
        i += 3;
    }
    return names;
}

void ServerBrowser::ask(const QByteArray &request, const std::function<bool(const QByteArray &)> &take) const
{
    const QHostAddress target = unicastTarget(m_address);
    QUdpSocket socket;
    const QHostAddress local
        = target.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
    if (!socket.bind(local, 0))
        throw Error(socket.errorString());
    if (socket.writeDatagram(request, target, m_port) != request.size())
        throw Error(socket.errorString());

    const QDeadlineTimer deadline(qMax(0, m_timeoutMs));
    for (;;) {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(static_cast<int>(qMax<qint64>(socket.pendingDatagramSize(), 0)), '\0');
            const qint64 read = socket.readDatagram(datagram.data(), datagram.size());
            if (read >= 0 && take(datagram.left(read)))
                return;
        }
        // A timeout ends the wait, and so does a socket error: nothing more will come.
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return;
    }
}

QStringList ServerBrowser::servers() const
{
    QStringList names;
    ask(QByteArray(1, unicastRequest), [&names](const QByteArray &datagram) {
        names << parseReply(datagram);
        return false;
    });
    return sortedUniqueIgnoringCase(names);
}

std::optional<quint16> ServerBrowser::instancePort(const QString &instance) const
{
    std::optional<quint16> port;
    QByteArray request(1, instanceRequest);
    request += instance.toLatin1();
    request += '\0';
    ask(request, [&](const QByteArray &datagram) {
        port = parseInstancePort(datagram, instance);
        return port.has_value();
    });
    return port;
}

} // namespace sabt
