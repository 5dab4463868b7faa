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

} // namespace

ServerBrowser::ServerBrowser(QString address, quint16 port, int timeoutMs)
    : m_address(std::move(address))
    , m_port(port)
    , m_timeoutMs(timeoutMs)
{ }

QStringList ServerBrowser::parseReply(const QByteArray &datagram)
{
    if (datagram.size() < 3 || datagram.at(0) != serverResponse)
        return {};
    const int size = static_cast<quint8>(datagram.at(1)) | (static_cast<quint8>(datagram.at(2)) << 8);
    if (size > datagram.size() - 3)
        return {};
    const QStringList fields = QString::fromUtf8(datagram.mid(3, size)).split(QLatin1Char(';'));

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

QStringList ServerBrowser::servers() const
{
    const QHostAddress target = unicastTarget(m_address);
    QUdpSocket socket;
    const QHostAddress local
        = target.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
    if (!socket.bind(local, 0))
        throw Error(socket.errorString());
    if (socket.writeDatagram(QByteArray(1, unicastRequest), target, m_port) != 1)
        throw Error(socket.errorString());

    QStringList names;
    const QDeadlineTimer deadline(qMax(0, m_timeoutMs));
    for (;;) {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(static_cast<int>(qMax<qint64>(socket.pendingDatagramSize(), 0)), '\0');
            const qint64 read = socket.readDatagram(datagram.data(), datagram.size());
            if (read >= 0)
                names << parseReply(datagram.left(read));
        }
        // A timeout ends the wait, and so does a socket error: nothing more will come.
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
    }
    return sortedUniqueIgnoringCase(names);
}

} // namespace sabt
