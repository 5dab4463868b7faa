/*
 * Turns lists of command-line words into connection settings and compares the result, including
 * the words left over for the command, with what each case expects. Every _data() method fills a
 * table, and Qt Test runs the method of the same name once for each row in it.
 * parseDatabaseArguments() is checked for the full choice between a SQLite file and SQL Server,
 * readServerArguments() for the server half alone. Two tests also change state outside their
 * arguments, the SABT_PASSWORD variable and the store behind AppSettings, and let go of it before
 * they compare anything.
 */
#include "support/TestRegistry.h"

#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"
#include "connect/AppSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

using namespace sabt;
using namespace sabt::cli;

class DatabaseArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void serverAlone_data();
    void serverAlone();
    void passwordFromEnvironment();
    void configuredDriverAndTimeouts_data();
    void configuredDriverAndTimeouts();
};

void DatabaseArgumentsTest::parse_data()
{
    // parse() fetches these columns by name and type, so a renamed or retyped column has to change
    // in both places or the fetch aborts.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("sqlite");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user"); // empty: integrated authentication
    QTest::addColumn<QStringList>("remaining");

    // For a SQLite file, server holds the absolute folder and database the bare file name. Run
    // from /tmp, "data/Niro12345.sqlite" is expected as server "/tmp/data" and database
    // "Niro12345.sqlite".
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("data"));
    QTest::newRow("SQLite file, relative path")
        << QStringList { QStringLiteral("--db"), QStringLiteral("data/Niro12345.sqlite"),
               QStringLiteral("--json") }
        << true << true << folder << 0 << QStringLiteral("Niro12345.sqlite") << QString()
        << QStringList { QStringLiteral("--json") };
    QTest::newRow("SQLite file as --db=FILE")
        << QStringList { QStringLiteral("--db=data/Tosifi123.db") } << true << true << folder << 0
        << QStringLiteral("Tosifi123.db") << QString() << QStringList();
    // The options may follow the command's own words. Both take their values with them, so only
    // CODE is left; a server text without a comma leaves the port at 0.
    QTest::newRow("SQL Server, integrated authentication, options anywhere")
        << QStringList { QStringLiteral("CODE"), QStringLiteral("-d"), QStringLiteral("Niro12345"),
               QStringLiteral("-S"), QStringLiteral(".\\SQLEXPRESS") }
        << true << false << QStringLiteral(".\\SQLEXPRESS") << 0 << QStringLiteral("Niro12345") << QString()
        << QStringList { QStringLiteral("CODE") };
    // The comma separates host and port: "db.school,1533" becomes server "db.school" and port
    // 1533.
    QTest::newRow("SQL Server login with a port")
        << QStringList { QStringLiteral("-S"), QStringLiteral("db.school,1533"), QStringLiteral("-d"),
               QStringLiteral("Tosifi123"), QStringLiteral("-U"), QStringLiteral("sa") }
        << true << false << QStringLiteral("db.school") << 1533 << QStringLiteral("Tosifi123")
        << QStringLiteral("sa") << QStringList();
    // Words that belong to the command, such as "--seed 3", must come back untouched and in order.
    // The columns after the two flags are only placeholders here, because parse() returns before
    // it compares them.
    QTest::newRow("no database named")
        << QStringList { QStringLiteral("DIR"), QStringLiteral("--seed"), QStringLiteral("3") } << false
        << false << QString() << 0 << QString() << QString()
        << QStringList { QStringLiteral("DIR"), QStringLiteral("--seed"), QStringLiteral("3") };
}

void DatabaseArgumentsTest::parse()
{
    QFETCH(QStringList, args);
    QFETCH(bool, named);
    QFETCH(bool, sqlite);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QStringList, remaining);

    const DatabaseArguments parsed = parseDatabaseArguments(args);
    // Compared ahead of the early return, so that the leftover words are also checked in the row
    // that names no database.
    QCOMPARE(parsed.remaining, remaining);
    QCOMPARE(parsed.settings.has_value(), named);
    if (!named)
        return;
    const ConnectionSettings &s = *parsed.settings;
    QCOMPARE(s.provider == Provider::Sqlite, sqlite);
    QCOMPARE(s.server, server);
    QCOMPARE(s.port, port);
    QCOMPARE(s.database, database);
    // One column drives two checks: "sa" expects integratedAuth false and that user name, an empty
    // user expects integratedAuth true.
    QCOMPARE(s.integratedAuth, user.isEmpty());
    QCOMPARE(s.userName, user);
    // Parsing leaves the password empty even when -U is given; filling it is a separate step,
    // askPassword(), which passwordFromEnvironment() covers.
    QVERIFY(s.password.isEmpty());
}

void DatabaseArgumentsTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("--db without a file") << QStringList { QStringLiteral("--db") };
    QTest::newRow("--db= with an empty file name") << QStringList { QStringLiteral("--db=") };
    // Each half would be accepted alone; it is naming two databases at once that has to be
    // refused.
    QTest::newRow("both forms") << QStringList { QStringLiteral("--db"), QStringLiteral("a.sqlite"),
        QStringLiteral("-S"), QStringLiteral("x"), QStringLiteral("-d"), QStringLiteral("y") };
    QTest::newRow("server without database") << QStringList { QStringLiteral("-S"), QStringLiteral("x") };
    QTest::newRow("database without server") << QStringList { QStringLiteral("-d"), QStringLiteral("Niro1") };
    QTest::newRow("user alone") << QStringList { QStringLiteral("-U"), QStringLiteral("sa") };
    // Without -P this would be a complete login, so the row fails to throw only if -P itself is
    // let through.
    QTest::newRow("password as an argument")
        << QStringList { QStringLiteral("-S"), QStringLiteral("x"), QStringLiteral("-d"), QStringLiteral("y"),
               QStringLiteral("-U"), QStringLiteral("sa"), QStringLiteral("-P"), QStringLiteral("secret") };
    // 70000 is a readable number but above 65535, the highest TCP port. The next row covers text
    // that isn't a number at all.
    QTest::newRow("port out of range") << QStringList { QStringLiteral("-S"), QStringLiteral("x,70000"),
        QStringLiteral("-d"), QStringLiteral("y") };
    QTest::newRow("port not a number") << QStringList { QStringLiteral("-S"), QStringLiteral("x,abc"),
        QStringLiteral("-d"), QStringLiteral("y") };
}

void DatabaseArgumentsTest::refused()
{
    QFETCH(QStringList, args);
    QVERIFY_THROWS_EXCEPTION(UsageError, parseDatabaseArguments(args));
}

// Here -S without -d is valid, the very combination that refused_data() expects
// parseDatabaseArguments() to reject.
void DatabaseArgumentsTest::serverAlone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user"); // empty: integrated authentication
    QTest::addColumn<QStringList>("remaining");
    QTest::newRow("server with a port and a login")
        << QStringList { QStringLiteral("DIR"), QStringLiteral("-S"), QStringLiteral("127.0.0.1,1433"),
               QStringLiteral("-U"), QStringLiteral("sabt") }
        << true << QStringLiteral("127.0.0.1") << 1433 << QStringLiteral("sabt")
        << QStringList { QStringLiteral("DIR") };
    QTest::newRow("server alone: integrated authentication")
        << QStringList { QStringLiteral("-S"), QStringLiteral(".\\SQLEXPRESS"), QStringLiteral("--replace") }
        << true << QStringLiteral(".\\SQLEXPRESS") << 0 << QString()
        << QStringList { QStringLiteral("--replace") };
    QTest::newRow("neither") << QStringList { QStringLiteral("--seed"), QStringLiteral("3") } << false
                             << QString() << 0 << QString()
                             << QStringList { QStringLiteral("--seed"), QStringLiteral("3") };
}

// The SQL Server half, as a command that creates databases reads it.
void DatabaseArgumentsTest::serverAlone()
{
    QFETCH(QStringList, args);
    QFETCH(bool, named);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, user);
    // The reader is a named object because it keeps state: readServerArguments() takes its options
    // out of it, and remaining() gives the rest only when asked afterwards.
    ArgumentReader reader(args);
    const std::optional<ConnectionSettings> s = readServerArguments(reader);
    // QTEST fetches the "remaining" column by itself, which is why there is no QFETCH for it
    // above.
    QTEST(reader.remaining(), "remaining");
    QCOMPARE(s.has_value(), named);
    if (!named)
        return;
    QVERIFY(s->provider == Provider::SqlServer);
    QCOMPARE(s->server, server);
    QCOMPARE(s->port, port);
    QCOMPARE(s->database, QString());
    QCOMPARE(s->integratedAuth, user.isEmpty());
    QCOMPARE(s->userName, user);

    // A user without a server and a password as an argument are refused in this half too. Each
    // list needs a reader of its own, since reading uses one up. The row without a server has
    // already returned and doesn't get here.
    for (const QStringList &refused : { QStringList { QStringLiteral("-U"), QStringLiteral("sa") },
             QStringList { QStringLiteral("-S"), QStringLiteral("x"), QStringLiteral("-P"),
                 QStringLiteral("secret") } }) {
        ArgumentReader other(refused);
        QVERIFY_THROWS_EXCEPTION(UsageError, readServerArguments(other));
    }
}

// The value mixes Persian letters with a space, a semicolon and an equals sign. It must arrive
// character for character: neither the encoding nor the separators known from connection strings
// may alter it.
void DatabaseArgumentsTest::passwordFromEnvironment()
{
    ConnectionSettings settings
        = *parseDatabaseArguments({ QStringLiteral("-S"), QStringLiteral("x"), QStringLiteral("-d"),
                                      QStringLiteral("y"), QStringLiteral("-U"), QStringLiteral("sa") })
               .settings;
#ifdef Q_OS_WIN
    // The environment's own UTF-16; qputenv() would pass the ANSI code page.
    _wputenv_s(L"SABT_PASSWORD", L"گذرواژه; x=1");
#else
    qputenv("SABT_PASSWORD", "گذرواژه; x=1");
#endif
    askPassword(settings);
    // Removed before the comparison, because a failing QCOMPARE returns at once and would leave
    // the variable set for later tests.
    qunsetenv("SABT_PASSWORD");
    QCOMPARE(settings.password, QStringLiteral("گذرواژه; x=1"));
}

void DatabaseArgumentsTest::configuredDriverAndTimeouts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("SQL Server") << QStringList { QStringLiteral("-S"), QStringLiteral("db.school"),
        QStringLiteral("-d"), QStringLiteral("Niro12345") };
    QTest::newRow("SQL Server login") << QStringList { QStringLiteral("-S"), QStringLiteral("db.school"),
        QStringLiteral("-d"), QStringLiteral("Niro12345"), QStringLiteral("-U"), QStringLiteral("sa") };
    QTest::newRow("SQLite file") << QStringList { QStringLiteral("--db"),
        QStringLiteral("Niro12345.sqlite") };
}

// The command line starts from the same settings as the window: the ODBC
// driver and the timeouts set for the program.
void DatabaseArgumentsTest::configuredDriverAndTimeouts()
{
    QFETCH(QStringList, args);
    QTemporaryDir store;
    // Has to come before setConnectionDefaults(), so that the values below are written to the
    // temporary folder.
    AppSettings::useTestStore(store.path());
    ConnectionSettings configured;
    configured.odbcDriver = QStringLiteral("ODBC Driver 18 for SQL Server");
    // The two timeouts differ, so a mix-up between them would show.
    configured.queryTimeoutSeconds = 3;
    configured.loginTimeoutSeconds = 5;
    AppSettings::instance().setConnectionDefaults(configured);
    // Must run while the temporary store is active, since the configured values are expected to
    // come from there.
    const DatabaseArguments parsed = parseDatabaseArguments(args);
    // Switched away before the checks, which may return early, and before the temporary folder is
    // deleted at the end of the method.
    AppSettings::useTestStore(QString());
    QVERIFY(parsed.settings);
    QCOMPARE(parsed.settings->odbcDriver, configured.odbcDriver);
    QCOMPARE(parsed.settings->queryTimeoutSeconds, 3);
    QCOMPARE(parsed.settings->loginTimeoutSeconds, 5);
}

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class
// definition, as below.
SABT_TEST(DatabaseArgumentsTest)
#include "tst_databasearguments.moc"
