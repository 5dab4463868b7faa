#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sabt {

// Lists the SQL Server instances of one machine by asking its SQL Server
// Browser service (UDP port 1434). The request goes to that one address
// only: broadcast and multicast addresses are refused, so the program never
// queries a whole network.
class ServerBrowser {
public:
    static constexpr quint16 DefaultPort = 1434;

    explicit ServerBrowser(QString address, quint16 port = DefaultPort, int timeoutMs = 1500);

    // Sends one request and collects the replies that arrive before the
    // timeout: "HOST\INSTANCE", or "HOST" for the default instance, sorted
    // without regard to case, no duplicates. No reply gives an empty list.
    // Throws sabt::Error when the address is not a unicast IP address or the
    // request cannot be sent.
    QStringList servers() const;

    // The TCP port of one named instance, asked of the service with the
    // one-instance request, resent each second until a reply or the timeout.
    // Throws sabt::Error when no reply comes in time (nothing listens there,
    // or the machine does not answer) or the reply names no TCP port.
    int instancePort(const QString &instance) const;

    // The instance names of one reply datagram, in the reply's order; empty
    // for a datagram that is not a well-formed reply.
    static QStringList parseReply(const QByteArray &datagram);
    // The TCP port a reply gives for the instance (its name compared without
    // regard to case); 0 when the reply does not name that instance or gives
    // it no valid TCP port.
    static int parseInstancePort(const QByteArray &datagram, const QString &instance);

private:
    QString m_address;
    quint16 m_port;
    int m_timeoutMs;
};

} // namespace sabt
