#include "support/TestRegistry.h"

#include "connect/SqlServerConnectionString.h"
#include "connect/SqlServerOpen.h"
#include "db/Error.h"
#include "db/OdbcConnection.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <thread>

using namespace sabt;

namespace {

// The driver name alone selects the style of the connection string, so the tables below use one
// name for either style.
const QString freeTds = QStringLiteral("FreeTDS");
const QString microsoft = QStringLiteral("ODBC Driver 17 for SQL Server");

// With integratedAuth off, the string carries UID and PWD in place of Trusted_Connection. No port
// is set, which lets the rows show what a driver gets when the user gave none.
ConnectionSettings sqlLogin(const QString &driver, const QString &user, const QString &password)
{
    ConnectionSettings s;
    s.odbcDriver = driver;
    s.server = QStringLiteral("db1");
    s.database = QStringLiteral("Niro");
    s.integratedAuth = false;
    s.userName = user;
    s.password = password;
    return s;
}

// Leaves integratedAuth at its default, which the expected strings show to be on. Port 0 means
// that no port was given.
ConnectionSettings integrated(
    const QString &driver, const QString &server, const QString &database, int port = 0)
{
    ConnectionSettings s;
    s.odbcDriver = driver;
    s.server = server;
    s.database = database;
    s.port = port;
    return s;
}

// A port on 127.0.0.1 that nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // No server can listen on port 0, so it can stand for failure; the caller checks for it.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The password is distinctive, so that a test can search an error message for it. The three-second
// login timeout is the basis for the time limits in the tests that keep it.
ConnectionSettings localServer(quint16 port)
{
    ConnectionSettings s = sqlLogin(freeTds, QStringLiteral("sabt"), QStringLiteral("Secret-پ-Pass"));
    s.server = QStringLiteral("127.0.0.1");
    s.port = port;
    s.loginTimeoutSeconds = 3;
    return s;
}

} // namespace

// Lets ConnectionSettings be a column type for addColumn() and QFETCH. The macro specialises a Qt
// template and therefore has to stand outside the namespaces.
Q_DECLARE_METATYPE(sabt::ConnectionSettings)

class SqlServerConnectionStringTest : public QObject {
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void freeTdsRefusesWhatItCannotRead();
    void preferredWindowsDriver_data();
    void preferredWindowsDriver();
    void installedDriversListTheTestDrivers();
    void escapeValue_data();
    void escapeValue();
    void closedPortFailsWithTheDriverMessage();
    void silentServerFailsWithinTheLoginTimeout();
    void instanceWithoutPortAsksTheBrowser();
    void instanceLookupWithinTheLoginTimeout_data();
    void instanceLookupWithinTheLoginTimeout();
};

// Rows differ in one point where possible, so that a failing row names the rule that broke.
// Together they fix which attributes are written, in which order, and when a value gets braces.
void SqlServerConnectionStringTest::build_data()
{
    QTest::addColumn<ConnectionSettings>("settings");
    QTest::addColumn<QString>("expected");
    // The common tail of the FreeTDS strings. It tells the driver that the program's text is
    // UTF-8, which the Persian names and passwords in these rows depend on.
    const QString tds = QStringLiteral(";ClientCharset=UTF-8;TDS_Version=7.4;");

    // FreeTDS gets the default port written out when neither a port nor an instance is given; the
    // Microsoft rows leave it to the driver.
    QTest::newRow("freetds: a host alone reaches the default instance on 1433")
        << integrated(freeTds, QStringLiteral("db1"), QStringLiteral("Niro12345"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro12345;Trusted_Connection=Yes")
            + tds;
    // No Port may appear here: the port of a named instance is not known yet, and 1433 would lead
    // to the default instance instead. The dot becomes 127.0.0.1.
    QTest::newRow("freetds: .\\NAME is this machine's instance")
        << integrated(freeTds, QStringLiteral(".\\SQLEXPRESS"), QStringLiteral("Niro"))
        << QStringLiteral(
               "DRIVER={FreeTDS};Server=127.0.0.1\\SQLEXPRESS;Database=Niro;Trusted_Connection=Yes")
            + tds;
    QTest::newRow("freetds: (local)")
        << integrated(freeTds, QStringLiteral("(local)"), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={FreeTDS};Server=127.0.0.1;Port=1433;Database=Niro;Trusted_Connection=Yes")
            + tds;
    // Outer blanks are dropped and (LOCAL) is recognised without regard to case, while the
    // instance keeps the spelling the user gave it.
    QTest::newRow("freetds: (LOCAL)\\NAME, blanks around")
        << integrated(freeTds, QStringLiteral(" (LOCAL)\\SqlExpress "), QStringLiteral("Niro"))
        << QStringLiteral(
               "DRIVER={FreeTDS};Server=127.0.0.1\\SqlExpress;Database=Niro;Trusted_Connection=Yes")
            + tds;
    QTest::newRow("freetds: . alone")
        << integrated(freeTds, QStringLiteral("."), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={FreeTDS};Server=127.0.0.1;Port=1433;Database=Niro;Trusted_Connection=Yes")
            + tds;
    QTest::newRow("freetds: port as its own attribute")
        << integrated(freeTds, QStringLiteral("db1"), QStringLiteral("Niro"), 1500)
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1500;Database=Niro;Trusted_Connection=Yes") + tds;
    QTest::newRow("freetds: instance and port")
        << integrated(freeTds, QStringLiteral("db1\\INST"), QStringLiteral("Niro"), 1500)
        << QStringLiteral("DRIVER={FreeTDS};Server=db1\\INST;Port=1500;Database=Niro;Trusted_Connection=Yes")
            + tds;
    // Letters outside ASCII are no reason for braces; only the characters that matter to the
    // syntax are.
    QTest::newRow("freetds: persian database name stays plain")
        << integrated(freeTds, QStringLiteral("db1"), QStringLiteral("مدرسه_۱۲"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=مدرسه_۱۲;Trusted_Connection=Yes")
            + tds;
    // The blanks belong to the database name here, unlike those around a server name, so they are
    // kept and protected by braces.
    QTest::newRow("freetds: database with blanks around and =")
        << integrated(freeTds, QStringLiteral("db1"), QStringLiteral(" a=b "))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database={ a=b };Trusted_Connection=Yes")
            + tds;
    QTest::newRow("freetds: no database") << integrated(freeTds, QStringLiteral("db1"),
        QString()) << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Trusted_Connection=Yes") + tds;
    QTest::newRow("freetds: sql login, plain values")
        << sqlLogin(freeTds, QStringLiteral("sa"), QStringLiteral("pass"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;UID=sa;PWD=pass") + tds;
    // FreeTDS reads a braced value up to the first "};", so a lone } inside is harmless and is not
    // doubled. Doubling it would change the password. The value p;w{d}=x contains no such pair.
    QTest::newRow("freetds: password with ; { } = braced, braces kept single")
        << sqlLogin(freeTds, QStringLiteral("sa"), QStringLiteral("p;w{d}=x"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;UID=sa;PWD={p;w{d}=x}") + tds;
    // The text after PWD= is {abc}}; once the tail follows. The first "};" begins at the second
    // closing brace, so the driver reads abc} correctly.
    QTest::newRow("freetds: password ending in }")
        << sqlLogin(freeTds, QStringLiteral("sa"), QStringLiteral("abc}"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;UID=sa;PWD={abc}}") + tds;
    QTest::newRow("freetds: domain user, persian password, blank inside")
        << sqlLogin(freeTds, QStringLiteral("SCHOOL\\kaveh"), QStringLiteral("رمز عبور"))
        << QStringLiteral(
               "DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;UID=SCHOOL\\kaveh;PWD=رمز عبور")
            + tds;
    // An empty password still writes PWD=, whereas an empty database name leaves its attribute out
    // altogether.
    QTest::newRow("freetds: empty password") << sqlLogin(freeTds, QStringLiteral("sa"),
        QString()) << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;UID=sa;PWD=") + tds;
    // A driver given as the path of its library must also be recognised as FreeTDS; the replaced
    // dot, the written port and the tail show that it was.
    QTest::newRow("freetds by library path")
        << integrated(QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"), QStringLiteral("."),
               QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={/usr/lib/x86_64-linux-gnu/odbc/"
                          "libtdsodbc.so};Server=127.0.0.1;Port=1433;Database=Niro;"
                          "Trusted_Connection=Yes")
            + tds;
#ifndef Q_OS_WIN
    QTest::newRow("default driver is FreeTDS")
        << integrated(QString(), QStringLiteral("db1"), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={FreeTDS};Server=db1;Port=1433;Database=Niro;Trusted_Connection=Yes") + tds;
#endif

    // Microsoft's drivers understand "." and "(local)" themselves, so the server goes through
    // unchanged and without the FreeTDS tail.
    QTest::newRow("microsoft: .\\NAME kept as it is")
        << integrated(microsoft, QStringLiteral(".\\SQLEXPRESS"), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=.\\SQLEXPRESS;Database=Niro;"
                          "Trusted_Connection=Yes;");
    QTest::newRow("microsoft: (local) kept as it is")
        << integrated(microsoft, QStringLiteral("(local)"), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=(local);Database=Niro;"
                          "Trusted_Connection=Yes;");
    // Here the port is part of the Server value, after a comma, and not an attribute of its own.
    QTest::newRow("microsoft: port after a comma")
        << integrated(microsoft, QStringLiteral("db1"), QStringLiteral("Niro"), 1500)
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=db1,1500;Database=Niro;"
                          "Trusted_Connection=Yes;");
    // Microsoft's drivers read }} inside braces as one }. The password a};b becomes {a}};b}, and
    // the semicolon in it does not end the value.
    QTest::newRow("microsoft: password with }; doubled inside braces")
        << sqlLogin(microsoft, QStringLiteral("sa"), QStringLiteral("a};b"))
        << QStringLiteral(
               "DRIVER={ODBC Driver 17 for SQL Server};Server=db1;Database=Niro;UID=sa;PWD={a}};b};");
    const QString microsoft18 = QStringLiteral("ODBC Driver 18 for SQL Server");
    // Driver 18 encrypts by default and then checks the server's certificate. An express edition
    // usually has one it signed itself, which would fail the check, so for this machine it is
    // accepted.
    QTest::newRow("microsoft 18: this machine's express edition, its own certificate trusted")
        << integrated(microsoft18, QStringLiteral(".\\sqlexpress"), QStringLiteral("master"))
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=.\\sqlexpress;Database=master;"
                          "TrustServerCertificate=Yes;Trusted_Connection=Yes;");
    // The instance name is the same as in the row above, but the host is another one. The
    // exception must depend on the host, or a foreign server could pass with any certificate.
    QTest::newRow("microsoft 18: another host's certificate is checked")
        << integrated(microsoft18, QStringLiteral("db1\\sqlexpress"), QStringLiteral("Niro"))
        << QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};Server=db1\\sqlexpress;Database=Niro;"
                          "Trusted_Connection=Yes;");
    // Braces are decided value by value: the user needs them for its leading blank, the password x
    // does not.
    QTest::newRow("microsoft: user with a leading blank")
        << sqlLogin(microsoft, QStringLiteral(" sa"), QStringLiteral("x"))
        << QStringLiteral("DRIVER={ODBC Driver 17 for SQL Server};Server=db1;Database=Niro;UID={ sa};PWD=x;");
}

void SqlServerConnectionStringTest::build()
{
    QFETCH(ConnectionSettings, settings);
    QFETCH(QString, expected);
    QCOMPARE(sqlServerConnectionString(settings), expected);
}

void SqlServerConnectionStringTest::freeTdsRefusesWhatItCannotRead()
{
    // FreeTDS ends a braced value at the first "};": such a password would
    // reach the server cut short.
    const QString password = QStringLiteral("a};Server=elsewhere");
    try {
        // In braces this password would read {a};Server=elsewhere}. FreeTDS would take "a" as the
        // password and the rest as a further Server attribute. There is no spelling it reads
        // correctly, so building the string has to fail.
        sqlServerConnectionString(sqlLogin(freeTds, QStringLiteral("sa"), password));
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY(error.message().contains(QLatin1String("PWD")));
        // Error messages are shown to the user, so they name the attribute and never quote the
        // secret.
        QVERIFY(!error.message().contains(password));
    }
}

void SqlServerConnectionStringTest::preferredWindowsDriver_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");
    const QString v18 = QStringLiteral("ODBC Driver 18 for SQL Server");
    const QString v17 = QStringLiteral("ODBC Driver 17 for SQL Server");
    const QString legacy = QStringLiteral("SQL Server");
    QTest::newRow("18 before 17, whatever the order") << QStringList { legacy, v17, v18 } << v18;
    QTest::newRow("17 before the legacy driver") << QStringList { legacy, v17 } << v17;
    // The result is the function's own spelling of the name, not the one found in the list.
    QTest::newRow("names without regard to case")
        << QStringList { QStringLiteral("odbc driver 17 for sql server") } << v17;
    QTest::newRow("only the legacy driver") << QStringList { legacy } << legacy;
    // Version 13 is not one of the names looked for, so it does not win over the legacy name even
    // though it is installed.
    QTest::newRow("none of Microsoft's: the legacy driver every Windows has") << QStringList {
        QStringLiteral("FreeTDS"), QStringLiteral("SQLite3"), QStringLiteral("ODBC Driver 13 for SQL Server")
    } << legacy;
    // There is a name to try even when no driver could be listed; the result is not empty.
    QTest::newRow("an empty list") << QStringList() << legacy;
}

void SqlServerConnectionStringTest::preferredWindowsDriver()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    // The qualification is needed: inside the class the plain name means this test method, which
    // hides the function under test.
    QCOMPARE(sabt::preferredWindowsDriver(installed), expected);
}

// The tests reach SQLite through its ODBC driver, registered as SQLite3; the
// driver manager, unixODBC or Windows' odbc32, lists it by that name.
void SqlServerConnectionStringTest::installedDriversListTheTestDrivers()
{
    const QStringList drivers = db::OdbcConnection::installedDrivers();
    QVERIFY2(drivers.contains(QStringLiteral("SQLite3")), qPrintable(drivers.join(QStringLiteral(", "))));
}

// These are the general ODBC rules, with } doubled inside braces. The FreeTDS rows in build_data()
// expect single braces instead, so this function alone does not suit that driver.
void SqlServerConnectionStringTest::escapeValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("Niro12345") << QStringLiteral("Niro12345");
    QTest::newRow("persian") << QStringLiteral("پیک کیان") << QStringLiteral("پیک کیان");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QStringLiteral("{a;b}");
    QTest::newRow("closing brace doubled") << QStringLiteral("x}y") << QStringLiteral("{x}}y}");
    // Only the closing brace is doubled. The second { in the result is the value's own, after the
    // one that opens the quoting.
    QTest::newRow("opening brace") << QStringLiteral("{x") << QStringLiteral("{{x}");
    QTest::newRow("equals") << QStringLiteral("a=b") << QStringLiteral("{a=b}");
    // Without braces a blank at either end could be lost when the string is read; a blank inside,
    // as in the Persian row, needs none.
    QTest::newRow("leading blank") << QStringLiteral(" a") << QStringLiteral("{ a}");
    QTest::newRow("trailing blank") << QStringLiteral("a ") << QStringLiteral("{a }");
}

void SqlServerConnectionStringTest::escapeValue()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(db::OdbcConnection::escapeValue(value), expected);
}

void SqlServerConnectionStringTest::closedPortFailsWithTheDriverMessage()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    const ConnectionSettings settings = localServer(port);
    QElapsedTimer timer;
    timer.start();
    try {
        // The constructor connects, so a refused port shows up as an exception from this line and
        // no connection object is left to close.
        db::OdbcConnection connection(sqlServerConnectionString(settings), settings.loginTimeoutSeconds);
        QFAIL("connected to a closed port");
    } catch (const Error &error) {
        // The driver's words, without its name; the log text keeps the name.
        QVERIFY2(!error.message().contains(QLatin1String("[FreeTDS]")), qPrintable(error.message()));
        QVERIFY2(error.logText().contains(QLatin1String("[FreeTDS]")), qPrintable(error.logText()));
        QVERIFY2(error.message().contains(QLatin1String("Unable to connect")), qPrintable(error.message()));
        QVERIFY(!error.message().contains(settings.password));
    }
    // A closed port on the same machine is refused quickly; the wide limit only catches a driver
    // that hangs or keeps trying.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void SqlServerConnectionStringTest::silentServerFailsWithinTheLoginTimeout()
{
    // The listener's queue takes the connection; nobody ever answers it.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    const ConnectionSettings settings = localServer(silent.serverPort());
    QElapsedTimer timer;
    timer.start();
    const auto attempt = [&] {
        db::OdbcConnection connection(sqlServerConnectionString(settings), settings.loginTimeoutSeconds);
    };
    QVERIFY_THROWS_EXCEPTION(Error, attempt());
    // The lower limit shows that the error came from waiting and not from a refusal: the timeout
    // is 3 seconds, with one second left for rounding.
    QVERIFY2(timer.elapsed() >= 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

// A named instance without a port: FreeTDS asks the SQL Server Browser of
// the host (UDP 1434) for the instance's port, then connects there. A browser
// on 127.0.0.1 answers with the port of a listener that never speaks TDS.
void SqlServerConnectionStringTest::instanceWithoutPortAsksTheBrowser()
{
    QUdpSocket probe;
    // The test has to skip before the thread is started, since leaving the function with a running
    // std::thread would end the whole program.
    if (!probe.bind(QHostAddress::LocalHost, 1434))
        QSKIP("UDP port 1434 on 127.0.0.1 is taken");
    // Frees the port again, because the browser thread binds it with a socket of its own.
    probe.close();
    QTcpServer instance;
    QVERIFY(instance.listen(QHostAddress::LocalHost, 0));
    // Written by the browser thread and read here only after join(), so it needs no lock.
    QByteArray request;
    // The port is copied into the lambda, which keeps the QTcpServer in the thread that created
    // it. The UDP socket is created inside for the same reason.
    std::thread browser([&request, port = instance.serverPort()] {
        QUdpSocket socket;
        // The wait has a limit so that join() below returns even if the driver never asks.
        if (!socket.bind(QHostAddress::LocalHost, 1434) || !socket.waitForReadyRead(10000))
            return;
        QHostAddress sender;
        quint16 senderPort = 0;
        request.resize(static_cast<int>(socket.pendingDatagramSize()));
        socket.readDatagram(request.data(), request.size(), &sender, &senderPort);
        const QByteArray text
            = "ServerName;SABTHOST;InstanceName;SABTTEST;IsClustered;No;Version;16.0.0.0;tcp;"
            + QByteArray::number(port) + ";;";
        QByteArray reply;
        reply.append('\x05');
        // The header is byte 5 and the length of the text in two bytes, low byte first. With a
        // five-digit port the text has 85 characters, which gives 0x55 and 0x00.
        reply.append(static_cast<char>(text.size() & 0xff));
        reply.append(static_cast<char>(text.size() >> 8));
        socket.writeDatagram(reply + text, sender, senderPort);
    });

    ConnectionSettings settings = localServer(0);
    settings.server = QStringLiteral("127.0.0.1\\SABTTEST");
    settings.loginTimeoutSeconds = 2;
    // With a Port attribute the driver would connect directly, and the test would say nothing
    // about the browser.
    QVERIFY(!sqlServerConnectionString(settings).contains(QLatin1String("Port=")));
    const auto attempt = [&] {
        db::OdbcConnection connection(sqlServerConnectionString(settings), settings.loginTimeoutSeconds);
    };
    QVERIFY_THROWS_EXCEPTION(Error, attempt());
    browser.join();
    QVERIFY2(request.contains("SABTTEST"), request.toHex().constData());
    // The system has already queued the driver's connection, although nobody accepted it. Finding
    // it here proves that the driver used the port from the reply.
    QVERIFY(instance.waitForNewConnection(1000));
}

void SqlServerConnectionStringTest::instanceLookupWithinTheLoginTimeout_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("no SQL Server Browser answers") << false;
    QTest::newRow("the browser tells the instance's port") << true;
}

// The program looks a named instance up itself before FreeTDS would (sixteen
// tries a second apart): within the login timeout, then FreeTDS connects to
// the port it was told, or the user reads which instance was not found.
void SqlServerConnectionStringTest::instanceLookupWithinTheLoginTimeout()
{
    QFETCH(bool, answers);
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 1434))
        QSKIP("UDP port 1434 on 127.0.0.1 is taken");
    probe.close();
    QTcpServer instance;
    QVERIFY(instance.listen(QHostAddress::LocalHost, 0));
    // Plays the browser in both rows and runs beside the test, because openSqlServer() blocks the
    // calling thread.
    std::thread answer([answers, port = instance.serverPort()] {
        QUdpSocket browser;
        if (!browser.bind(QHostAddress::LocalHost, 1434) || !browser.waitForReadyRead(10000))
            return;
        QHostAddress sender;
        quint16 senderPort = 0;
        QByteArray request(static_cast<int>(browser.pendingDatagramSize()), '\0');
        browser.readDatagram(request.data(), request.size(), &sender, &senderPort);
        // The request is read and then dropped, so the lookup gets no reply.
        if (!answers)
            return;
        const QByteArray text
            = "ServerName;SABTHOST;InstanceName;SABTTEST;IsClustered;No;Version;16.0.0.0;tcp;"
            + QByteArray::number(port) + ";;";
        QByteArray reply(1, '\x05');
        reply.append(static_cast<char>(text.size() & 0xff));
        reply.append(static_cast<char>(text.size() >> 8));
        browser.writeDatagram(reply + text, sender, senderPort);
    });
    // The browser is listening before the program asks.
    QTest::qWait(200);

    ConnectionSettings settings = localServer(0);
    settings.odbcDriver = QStringLiteral("FreeTDS");
    settings.server = QStringLiteral(".\\SABTTEST");
    settings.loginTimeoutSeconds = 2;
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        openSqlServer(settings);
    } catch (const Error &error) {
        // The message is kept for later instead of being checked here: a failed check returns from
        // the function, and the thread must be joined before that.
        message = error.message();
    }
    // Taken before join(), which can itself wait up to 10 seconds for a browser that was never
    // asked.
    const qint64 waited = timer.elapsed();
    answer.join();
    QVERIFY2(!message.isEmpty(), "the listener never speaks TDS: no connection");
    // The limit leaves room for two seconds of lookup, two of connecting and some slack, but not
    // for the driver's own sixteen tries.
    QVERIFY2(waited < 6000, qPrintable(QString::number(waited)));
    // Without an answer the message names the instance that was not found. With one, the lookup
    // succeeded and the later failure to connect is reported without that name.
    QCOMPARE(message.contains(QStringLiteral("SABTTEST")), !answers);
    // A connection must arrive only if the port was told. In the other row a wait of 0 just looks
    // at what is already queued.
    QCOMPARE(instance.waitForNewConnection(answers ? 1000 : 0), answers);
}

SABT_TEST(SqlServerConnectionStringTest)
#include "tst_sqlserverconnectionstring.moc"
