#include "support/TestRegistry.h"

#include "BrowserResponder.h"
#include "connect/InstanceLookup.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "support/Wine.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace sabt;
using namespace sabt::test;

// Connecting where nothing answers ends within the one timeout, with a
// message, however it fails: a closed port, a port that takes the connection
// and never answers, a named instance whose browser is not there.
class ConnectTimeoutTest : public QObject {
    Q_OBJECT
private slots:
    void nothingAnswers_data();
    void nothingAnswers();
    void instancePortForTheDriver_data();
    void instancePortForTheDriver();
    void silentBrowserEndsTheLookupInTime();
};

namespace {

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ConnectionSettings sqlServerLogin(const QString &server, int port, int timeoutSeconds)
{
    ConnectionSettings settings;
    settings.server = server;
    settings.port = port;
    settings.database = QStringLiteral("master");
    settings.integratedAuth = false;
    settings.userName = QStringLiteral("sa");
    settings.password = QStringLiteral("never-answered");
    settings.odbcDriver = QStringLiteral("FreeTDS");
    settings.loginTimeoutSeconds = timeoutSeconds;
    return settings;
}

} // namespace

void ConnectTimeoutTest::nothingAnswers_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("silentPort");
    QTest::addColumn<int>("timeoutSeconds");
    QTest::addColumn<int>("atMostMs");
    QTest::newRow("closed port") << QStringLiteral("127.0.0.1") << false << 10 << 3000;
    QTest::newRow("port that takes the connection and never answers")
        << QStringLiteral("127.0.0.1") << true << 2 << 4500;
    // Nothing listens on this machine's UDP port 1434: the driver would ask
    // for sixteen seconds, the program ends at the system's "port
    // unreachable". Wine's sockets never pass that on, so there the lookup
    // takes its whole timeout, and no more.
    const int browserMs = test::underWine() ? 10000 + 2000 : 3000;
    QTest::newRow("named instance without a browser")
        << QStringLiteral("127.0.0.1\\sqlexpress") << false << 10 << browserMs;
    QTest::newRow("this machine's named instance")
        << QStringLiteral(".\\sqlexpress") << false << 10 << browserMs;
}

void ConnectTimeoutTest::nothingAnswers()
{
    QFETCH(QString, server);
    QFETCH(bool, silentPort);
    QFETCH(int, timeoutSeconds);
    QFETCH(int, atMostMs);
    // Listening without ever accepting: the system completes the
    // connection, and nobody answers the driver's first packet.
    QTcpServer silent;
    int port = 0;
    if (silentPort) {
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        port = silent.serverPort();
    } else if (!server.contains(QLatin1Char('\\'))) {
        port = closedPort();
    }

    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(Error, SchoolConnection::open(sqlServerLogin(server, port, timeoutSeconds)));
    QVERIFY2(clock.elapsed() <= atMostMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY_THROWS_EXCEPTION(Error, listDatabases(sqlServerLogin(server, port, timeoutSeconds)));
}

void ConnectTimeoutTest::instancePortForTheDriver_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("givenPort");
    QTest::addColumn<QString>("expectedServer");
    QTest::addColumn<int>("expectedPort"); // -1: the browser's answer
    QTest::newRow("FreeTDS: looked up")
        << QStringLiteral("FreeTDS") << QStringLiteral("127.0.0.1\\SQLEXPRESS") << 0
        << QStringLiteral("127.0.0.1") << -1;
    QTest::newRow("FreeTDS: this machine by a dot")
        << QStringLiteral("FreeTDS") << QStringLiteral(".\\sqlexpress") << 0 << QStringLiteral(".") << -1;
    QTest::newRow("FreeTDS: a given port is taken, the instance dropped")
        << QStringLiteral("FreeTDS") << QStringLiteral("127.0.0.1\\SQLEXPRESS") << 1500
        << QStringLiteral("127.0.0.1") << 1500;
    QTest::newRow("FreeTDS: no instance")
        << QStringLiteral("FreeTDS") << QStringLiteral("127.0.0.1") << 0 << QStringLiteral("127.0.0.1") << 0;
    QTest::newRow("Microsoft's driver looks up itself")
        << QStringLiteral("ODBC Driver 18 for SQL Server") << QStringLiteral("127.0.0.1\\SQLEXPRESS") << 0
        << QStringLiteral("127.0.0.1\\SQLEXPRESS") << 0;
}

void ConnectTimeoutTest::instancePortForTheDriver()
{
    QFETCH(QString, driver);
    QFETCH(QString, server);
    QFETCH(int, givenPort);
    QFETCH(QString, expectedServer);
    QFETCH(int, expectedPort);
    ConnectionSettings settings = sqlServerLogin(server, givenPort, 10);
    settings.odbcDriver = driver;
    if (expectedPort >= 0) {
        // Asked, this browser would leave the lookup to fail.
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        const ConnectionSettings direct = withInstancePort(settings, 300, silent.localPort());
        QCOMPARE(direct.server, expectedServer);
        QCOMPARE(direct.port, expectedPort);
        return;
    }
    Responder responder({ reply(
        "ServerName;SCHOOL1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;49172;;") });
    const ConnectionSettings direct = withInstancePort(settings, 5000, responder.port());
    QCOMPARE(direct.server, expectedServer);
    QCOMPARE(direct.port, 49172);
    QCOMPARE(responder.finish().toUpper(), QByteArray("\x04SQLEXPRESS", 11) + '\0');
}

void ConnectTimeoutTest::silentBrowserEndsTheLookupInTime()
{
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(Error,
        withInstancePort(
            sqlServerLogin(QStringLiteral("127.0.0.1\\sqlexpress"), 0, 10), 1500, silent.localPort()));
    QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

SABT_TEST(ConnectTimeoutTest)
#include "tst_connecttimeout.moc"
