#include "support/TestRegistry.h"

#include "connect/ServerBrowser.h"
#include "db/Error.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>
#include <future>
#include <thread>

using namespace sabt;

namespace {

// A browser-service reply carrying text.
QByteArray reply(const QByteArray &text)
{
    QByteArray datagram;
    datagram.append('\x05');
    datagram.append(static_cast<char>(text.size() & 0xff));
    datagram.append(static_cast<char>(text.size() >> 8));
    return datagram + text;
}

// A browser service on 127.0.0.1: answers the first request with the given
// datagrams. It runs on a thread of its own because the browser waits for
// replies without an event loop.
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

} // namespace

class ServerBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void parseReply_data();
    void parseReply();
    void collectsRepliesOfOneMachine();
    void parseInstancePort_data();
    void parseInstancePort();
    void asksForOneInstancesPort();
    void noReplyGivesAnEmptyList();
    void refusesNetworkWideAddresses_data();
    void refusesNetworkWideAddresses();
};

void ServerBrowserTest::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("named instance") << reply(
        "ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;")
                                    << QStringList { QStringLiteral("SCHOOL1\\SQLEXPRESS") };
    QTest::newRow("default instance is the host alone")
        << reply("ServerName;SCHOOL1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;")
        << QStringList { QStringLiteral("SCHOOL1") };
    QTest::newRow("default instance in lower case")
        << reply("ServerName;SCHOOL1;InstanceName;mssqlserver;IsClustered;No;Version;16.0.1000.6;;")
        << QStringList { QStringLiteral("SCHOOL1") };
    QTest::newRow("several instances in the reply's order")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;"
                 "ServerName;SCHOOL1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"
                 "ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;Yes;Version;11.0.7001.0;;")
        << QStringList { QStringLiteral("SCHOOL1\\SQLEXPRESS"), QStringLiteral("SCHOOL1"),
               QStringLiteral("SCHOOL1\\NIRO") };
    QTest::newRow("named pipe and tcp details skipped")
        << reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;"
                 "np;\\\\SCHOOL1\\pipe\\MSSQL$NIRO\\sql\\query;tcp;1435;;")
        << QStringList { QStringLiteral("SCHOOL1\\NIRO") };
    QTest::newRow("bytes past the declared size ignored")
        << reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;;")
            + QByteArray("ServerName;EXTRA;InstanceName;MORE;IsClustered;No;Version;1;;")
        << QStringList { QStringLiteral("SCHOOL1\\NIRO") };
    QByteArray truncated = reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;;");
    truncated.chop(10);
    QTest::newRow("declared size beyond the datagram") << truncated << QStringList();
    QTest::newRow("not a server response")
        << QByteArray("\x04ServerName;SCHOOL1;InstanceName;NIRO;;") << QStringList();
    QTest::newRow("empty datagram") << QByteArray() << QStringList();
    QTest::newRow("header only") << reply(QByteArray()) << QStringList();
    QTest::newRow("text without instance records") << reply("hello;world;;") << QStringList();
    QTest::newRow("record without an instance name")
        << reply("ServerName;SCHOOL1;IsClustered;No;Version;11.0.7001.0;;") << QStringList();
    QTest::newRow("record with an empty host")
        << reply("ServerName;;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;;") << QStringList();
}

void ServerBrowserTest::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, names);
    QCOMPARE(ServerBrowser::parseReply(datagram), names);
}

void ServerBrowserTest::collectsRepliesOfOneMachine()
{
    Responder responder({
        reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;"
              "ServerName;SCHOOL1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"),
        QByteArray("\x05\xff\xffServerName;BROKEN;InstanceName;REPLY;;"),
        reply("ServerName;school1;InstanceName;sqlexpress;IsClustered;No;Version;15.0.2000.5;;"
              "ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;tcp;1435;;"),
    });

    const QStringList servers = ServerBrowser(QStringLiteral("127.0.0.1"), responder.port(), 1000).servers();

    QCOMPARE(responder.finish(), QByteArray(1, '\x03'));
    QCOMPARE(servers,
        (QStringList { QStringLiteral("SCHOOL1"), QStringLiteral("SCHOOL1\\NIRO"),
            QStringLiteral("SCHOOL1\\SQLEXPRESS") }));
}

void ServerBrowserTest::parseInstancePort_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("port"); // 0: none
    QTest::newRow("the instance with its port")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;")
        << 49172;
    QTest::newRow("the name in another case")
        << reply("ServerName;SCHOOL1;InstanceName;sqlexpress;IsClustered;No;Version;15.0;tcp;1435;;") << 1435;
    QTest::newRow("another instance")
        << reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;tcp;1435;;") << 0;
    QTest::newRow("named pipes only")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0;"
                 "np;\\\\SCHOOL1\\pipe\\sql\\query;;")
        << 0;
    QTest::newRow("a port out of range")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0;tcp;70000;;") << 0;
    QTest::newRow("not a server response")
        << QByteArray("\x04ServerName;SCHOOL1;InstanceName;SQLEXPRESS;tcp;1433;;") << 0;
}

void ServerBrowserTest::parseInstancePort()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, port);
    const std::optional<quint16> parsed
        = ServerBrowser::parseInstancePort(datagram, QStringLiteral("SQLEXPRESS"));
    QCOMPARE(parsed.value_or(0), port);
}

// The request names the one instance; a reply about another one is passed
// over until the one asked for comes.
void ServerBrowserTest::asksForOneInstancesPort()
{
    Responder responder({
        reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0;tcp;1435;;"),
        reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0;tcp;49172;;"),
    });
    const std::optional<quint16> port = ServerBrowser(QStringLiteral("127.0.0.1"), responder.port(), 2000)
                                            .instancePort(QStringLiteral("SQLEXPRESS"));
    QCOMPARE(responder.finish(), QByteArray("\x04SQLEXPRESS\0", 12));
    QCOMPARE(port.value_or(0), quint16(49172));
}

void ServerBrowserTest::noReplyGivesAnEmptyList()
{
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 silentPort = probe.localPort();
    probe.close();

    QCOMPARE(ServerBrowser(QStringLiteral("127.0.0.1"), silentPort, 200).servers(), QStringList());
    QVERIFY(!ServerBrowser(QStringLiteral("127.0.0.1"), silentPort, 200).instancePort(QStringLiteral("X")));
}

void ServerBrowserTest::refusesNetworkWideAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255");
    QTest::newRow("multicast") << QStringLiteral("224.0.0.1");
    QTest::newRow("any address") << QStringLiteral("0.0.0.0");
    QTest::newRow("host name instead of an address") << QStringLiteral("school-server");
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!entry.broadcast().isNull()) {
                QTest::newRow("broadcast of a local network") << entry.broadcast().toString();
                return;
            }
        }
    }
}

void ServerBrowserTest::refusesNetworkWideAddresses()
{
    QFETCH(QString, address);
    try {
        ServerBrowser(address, 9, 100).servers();
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(address), qPrintable(error.message()));
    }
}

SABT_TEST(ServerBrowserTest)
#include "tst_serverbrowser.moc"
