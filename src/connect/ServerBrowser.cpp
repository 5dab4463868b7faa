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
constexpr char instanceRequest = 0x04; // one instance, by name
// The longest instance name the protocol takes.
constexpr int instanceNameLimit = 32;
// Between two sends of the one-instance request: a datagram may be lost.
constexpr int resendMs = 1000;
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

// The text of a reply split at ";"; empty for a datagram that is no reply.
QStringList replyFields(const QByteArray &datagram)
{
    if (datagram.size() < 3 || datagram.at(0) != serverResponse)
        return {};
    const int size = static_cast<quint8>(datagram.at(1)) | (static_cast<quint8>(datagram.at(2)) << 8);
    if (size > datagram.size() - 3)
        return {};
    return QString::fromUtf8(datagram.mid(3, size)).split(QLatin1Char(';'));
}

Error noInstanceAnswer(const QString &address, const QString &instance)
{
    return Error(QStringLiteral("نمونه «%1» روی «%2» پیدا نشد: سرویس SQL Server Browser آن رایانه در زمان "
                                "اتصال پاسخی نداد. اگر پورت نمونه را می‌دانید، آن را در جعبه «پورت» "
                                "بنویسید.")
                     .arg(instance, address));
}

} // namespace

ServerBrowser::ServerBrowser(QString address, quint16 port, int timeoutMs)
    : m_address(std::move(address))
    , m_port(port)
    , m_timeoutMs(timeoutMs)
{ }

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

int ServerBrowser::parseInstancePort(const QByteArray &datagram, const QString &instance)
{
    // "ServerName;HOST;InstanceName;NAME;IsClustered;No;Version;V;tcp;PORT;;"
    // for each instance; the keys come in pairs with their values.
    const QStringList fields = replyFields(datagram);
    bool ours = false;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString &key = fields.at(i);
        if (key.isEmpty()) {
            // ";;" ends one instance's fields.
            ours = false;
            --i;
            continue;
        }
        if (key.compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
            ours = fields.at(i + 1).trimmed().compare(instance, Qt::CaseInsensitive) == 0;
        else if (ours && key.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const int port = fields.at(i + 1).trimmed().toInt(&ok);
            return ok && port > 0 && port <= 65535 ? port : 0;
        }
    }
    return 0;
}

int ServerBrowser::instancePort(const QString &instance) const
{
    const QHostAddress target = unicastTarget(m_address);
    const QByteArray name = instance.toLocal8Bit();
    if (name.isEmpty() || name.size() > instanceNameLimit || name.contains('\0'))
        throw Error(QStringLiteral("«%1» نام یک نمونه SQL Server نیست.").arg(instance));

    // Connected, so that only that machine's replies are read, and a machine
    // where nothing listens on the port says so at once (ICMP) instead of
    // letting the whole timeout pass.
    QUdpSocket socket;
    socket.connectToHost(target, m_port);
    if (socket.state() != QAbstractSocket::ConnectedState && !socket.waitForConnected(qMax(0, m_timeoutMs)))
        throw Error(socket.errorString());
    const QByteArray request = instanceRequest + name + '\0';

    const QDeadlineTimer deadline(qMax(0, m_timeoutMs));
    while (!deadline.hasExpired()) {
        if (socket.write(request) != request.size())
            break;
        const QDeadlineTimer resend(qMin<qint64>(resendMs, deadline.remainingTime()));
        while (!resend.hasExpired()) {
            if (!socket.waitForReadyRead(static_cast<int>(resend.remainingTime()))) {
                if (socket.error() == QAbstractSocket::SocketTimeoutError)
                    break;
                throw noInstanceAnswer(m_address, instance);
            }
            // Readable with nothing to read: the machine said that nothing
            // listens on the port (ICMP port unreachable).
            if (!socket.hasPendingDatagrams())
                throw noInstanceAnswer(m_address, instance);
            while (socket.hasPendingDatagrams()) {
                QByteArray datagram(static_cast<int>(qMax<qint64>(socket.pendingDatagramSize(), 0)), '\0');
                const qint64 read = socket.readDatagram(datagram.data(), datagram.size());
                if (read < 0)
                    break;
                if (const int port = parseInstancePort(datagram.left(read), instance))
                    return port;
                if (!replyFields(datagram.left(read)).isEmpty())
                    throw Error(QStringLiteral("نمونه «%1» روی «%2» اتصال TCP نمی‌پذیرد یا چنین نمونه‌ای "
                                               "آنجا نیست.")
                                    .arg(instance, m_address));
            }
        }
    }
    throw noInstanceAnswer(m_address, instance);
}

} // namespace sabt
