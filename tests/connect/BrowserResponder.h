#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QUdpSocket>
#include <future>
#include <thread>

namespace sabt::test {

// A browser-service reply carrying text.
inline QByteArray reply(const QByteArray &text)
{
    QByteArray datagram;
    datagram.append('\x05');
    datagram.append(static_cast<char>(text.size() & 0xff));
    datagram.append(static_cast<char>(text.size() >> 8));
    return datagram + text;
}

// A browser service on 127.0.0.1: answers the first request with the given
// datagrams; with none it stays silent, as a machine that drops the request.
// It runs on a thread of its own because the browser waits for replies
// without an event loop.
class Responder {
public:
    explicit Responder(QList<QByteArray> replies)
    {
        std::promise<quint16> bound;
        auto port = bound.get_future();
        m_thread = std::thread([this, replies = std::move(replies), bound = std::move(bound)]() mutable {
            QUdpSocket socket;
            socket.bind(QHostAddress::LocalHost, 0);
            bound.set_value(socket.localPort());
            if (!socket.waitForReadyRead(10000))
                return;
            QHostAddress sender;
            quint16 senderPort = 0;
            m_request.resize(static_cast<int>(socket.pendingDatagramSize()));
            socket.readDatagram(m_request.data(), m_request.size(), &sender, &senderPort);
            for (const QByteArray &datagram : replies)
                socket.writeDatagram(datagram, sender, senderPort);
        });
        m_port = port.get();
    }
    ~Responder() { finish(); }

    quint16 port() const { return m_port; }
    // The request received; waits for the responder to end.
    QByteArray finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    std::thread m_thread;
    quint16 m_port = 0;
    QByteArray m_request;
};

} // namespace sabt::test
