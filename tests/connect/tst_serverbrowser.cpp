#include "support/TestRegistry.h"

#include "BrowserResponder.h"
#include "connect/ServerBrowser.h"
#include "db/Error.h"
#include "support/Wine.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

using namespace sabt;
using namespace sabt::test;

class ServerBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void parseReply_data();
    void parseReply();
    void collectsRepliesOfOneMachine();
    void noReplyGivesAnEmptyList();
    void refusesNetworkWideAddresses_data();
    void refusesNetworkWideAddresses();
    void parseInstancePort_data();
    void parseInstancePort();
    void asksForOneInstance();
    void instanceLookupEndsInTime_data();
    void instanceLookupEndsInTime();
};

// A bad datagram gives an empty list here, not an exception, because a stray packet must not end a
// search. Good records come out as HOST\INSTANCE, or as HOST alone for the default instance.
void ServerBrowserTest::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("named instance") << reply(
        "ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;")
                                    << QStringList { QStringLiteral("SCHOOL1\\SQLEXPRESS") };
    // A default instance is reached by its host name, so the name MSSQLSERVER must not show up in
    // the result. The next row requires the same when the name comes in lower case.
    QTest::newRow("default instance is the host alone")
        << reply("ServerName;SCHOOL1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;")
        << QStringList { QStringLiteral("SCHOOL1") };
    QTest::newRow("default instance in lower case")
        << reply("ServerName;SCHOOL1;InstanceName;mssqlserver;IsClustered;No;Version;16.0.1000.6;;")
        << QStringList { QStringLiteral("SCHOOL1") };
    // The parser keeps the order of the reply; sorting is expected only from servers(), as
    // collectsRepliesOfOneMachine() checks.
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
    // The extra record is well formed on purpose: only the size declared in the header can tell
    // the parser to stop before it.
    QTest::newRow("bytes past the declared size ignored")
        << reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;;")
            + QByteArray("ServerName;EXTRA;InstanceName;MORE;IsClustered;No;Version;1;;")
        << QStringList { QStringLiteral("SCHOOL1\\NIRO") };
    // Ten bytes are cut off after the header was made, so it promises ten more than arrive. The
    // whole datagram is dropped, although the host and instance names in it are still complete.
    QByteArray truncated = reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;;");
    truncated.chop(10);
    QTest::newRow("declared size beyond the datagram") << truncated << QStringList();
    // The text is a readable record, but the first byte is 4 where a reply has 5, so the type byte
    // alone must cause the refusal.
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
    // The second datagram declares 0xffff = 65535 bytes of text and carries far fewer. It stands
    // between two good ones to show that a broken reply is skipped without ending the collection:
    // NIRO comes only in the third.
    Responder responder({
        reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;"
              "ServerName;SCHOOL1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"),
        QByteArray("\x05\xff\xffServerName;BROKEN;InstanceName;REPLY;;"),
        reply("ServerName;school1;InstanceName;sqlexpress;IsClustered;No;Version;15.0.2000.5;;"
              "ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;tcp;1435;;"),
    });

    const QStringList servers = ServerBrowser(QStringLiteral("127.0.0.1"), responder.port(), 1000).servers();

    // The request for the list is the single byte 3, with no instance name after it; compare
    // asksForOneInstance().
    QCOMPARE(responder.finish(), QByteArray(1, '\x03'));
    // The replies hold five names in all and three remain. The list is sorted, and
    // school1\sqlexpress counts as a duplicate of SCHOOL1\SQLEXPRESS because case is ignored; the
    // spelling that came first is kept.
    QCOMPARE(servers,
        (QStringList { QStringLiteral("SCHOOL1"), QStringLiteral("SCHOOL1\\NIRO"),
            QStringLiteral("SCHOOL1\\SQLEXPRESS") }));
}

void ServerBrowserTest::noReplyGivesAnEmptyList()
{
    // Binding to port 0 lets the system choose a free port. Once the probe is closed, nothing of
    // the test listens there.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 silentPort = probe.localPort();
    probe.close();

    QCOMPARE(ServerBrowser(QStringLiteral("127.0.0.1"), silentPort, 200).servers(), QStringList());
}

void ServerBrowserTest::refusesNetworkWideAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("limited broadcast") << QStringLiteral("255.255.255.255");
    QTest::newRow("multicast") << QStringLiteral("224.0.0.1");
    QTest::newRow("any address") << QStringLiteral("0.0.0.0");
    QTest::newRow("host name instead of an address") << QStringLiteral("school-server");
    // The broadcast address of a real network looks like an ordinary host address and can be known
    // only from the machine's interfaces. A machine without such a network runs just the four
    // fixed rows.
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
        // An accepted address would make servers() return normally, if only with an empty list,
        // and so reach QFAIL. The short timeout keeps that failing case quick.
        ServerBrowser(address, 9, 100).servers();
        QFAIL("no error");
    } catch (const Error &error) {
        // The message has to quote the address, so that the user sees which entry was refused.
        QVERIFY2(error.message().contains(address), qPrintable(error.message()));
    }
}

void ServerBrowserTest::parseInstancePort_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<int>("port");

    // SQLEXPRESS has its named pipe listed before its port, so the parser must step over the np
    // pair to find tcp.
    const QByteArray two
        = reply("ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;tcp;1435;;"
                "ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;"
                "np;\\\\SCHOOL1\\pipe\\MSSQL$SQLEXPRESS\\sql\\query;tcp;49172;;");
    QTest::newRow("the instance asked for") << two << QStringLiteral("SQLEXPRESS") << 49172;
    QTest::newRow("name without regard to case") << two << QStringLiteral("sqlexpress") << 49172;
    QTest::newRow("the first of two") << two << QStringLiteral("niro") << 1435;
    // Port 0 is the answer for "no port known"; the rows below expect it for unusable replies too.
    QTest::newRow("another machine's instance") << two << QStringLiteral("OTHER") << 0;
    QTest::newRow("no tcp port: named pipes only")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;"
                 "np;\\\\SCHOOL1\\pipe\\sql\\query;;")
        << QStringLiteral("SQLEXPRESS") << 0;
    // An empty field ends a record. A parser that simply looked for the next tcp after the
    // instance name would run on into NIRO and return 1435.
    QTest::newRow("another instance's port is not taken")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;;"
                 "ServerName;SCHOOL1;InstanceName;NIRO;IsClustered;No;Version;11.0.7001.0;tcp;1435;;")
        << QStringLiteral("SQLEXPRESS") << 0;
    QTest::newRow("port that is no number")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;1;tcp;x1433;;")
        << QStringLiteral("SQLEXPRESS") << 0;
    // The value must be checked before it is narrowed: 70000 squeezed into 16 bits would become
    // 4464, a port that looks valid.
    QTest::newRow("port beyond 65535")
        << reply("ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;1;tcp;70000;;")
        << QStringLiteral("SQLEXPRESS") << 0;
    QTest::newRow("not a server response")
        << QByteArray("\x04ServerName;S;InstanceName;SQLEXPRESS;tcp;1433;;") << QStringLiteral("SQLEXPRESS")
        << 0;
}

void ServerBrowserTest::parseInstancePort()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, instance);
    QFETCH(int, port);
    QCOMPARE(ServerBrowser::parseInstancePort(datagram, instance), port);
}

void ServerBrowserTest::asksForOneInstance()
{
    Responder responder({ reply(
        "ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;") });
    const int port = ServerBrowser(QStringLiteral("127.0.0.1"), responder.port(), 2000)
                         .instancePort(QStringLiteral("SQLEXPRESS"));
    // The request is byte 4, the instance name and a closing zero byte. The length 11 covers the
    // type byte and the ten letters of SQLEXPRESS; the zero is added separately, which makes 12
    // bytes.
    QCOMPARE(responder.finish(), QByteArray("\x04SQLEXPRESS", 11) + '\0');
    QCOMPARE(port, 49172);
}

// Where nothing answers, the lookup ends with the program's own message: at
// once where nothing listens (the machine says so), at the timeout where the
// request goes unanswered.
void ServerBrowserTest::instanceLookupEndsInTime_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");
    // The system's "port unreachable" ends the wait at once; Wine's sockets
    // never pass it on, so there the lookup takes its whole timeout.
    QTest::newRow("nothing listens") << false << 5000 << 0 << (test::underWine() ? 5000 + 1500 : 1500);
    // The lower limit of 1400 lies 100 ms under the timeout, to allow for coarse timers, and still
    // proves that the lookup really waited.
    QTest::newRow("a port that never answers") << true << 1500 << 1400 << 3000;
}

void ServerBrowserTest::instanceLookupEndsInTime()
{
    QFETCH(bool, listening);
    QFETCH(int, timeoutMs);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);
    // The socket lives until the end of the function. While it is open, the system accepts the
    // request for it and nobody reads it; closed, the same port number is one where nothing
    // listens.
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    const quint16 port = silent.localPort();
    if (!listening)
        silent.close();

    QElapsedTimer clock;
    clock.start();
    try {
        ServerBrowser(QStringLiteral("127.0.0.1"), port, timeoutMs)
            .instancePort(QStringLiteral("SQLEXPRESS"));
        QFAIL("no error");
    } catch (const Error &error) {
        // The message must name both the service that did not answer and the instance that was
        // looked for.
        QVERIFY2(error.message().contains(QStringLiteral("SQL Server Browser")), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("SQLEXPRESS")), qPrintable(error.message()));
    }
    QVERIFY2(clock.elapsed() >= atLeastMs && clock.elapsed() <= atMostMs,
        qPrintable(QString::number(clock.elapsed())));
}

// The moc output is included below because a class with Q_OBJECT is defined in a .cpp file, where
// its meta-object code needs to see the class.
SABT_TEST(ServerBrowserTest)
#include "tst_serverbrowser.moc"
