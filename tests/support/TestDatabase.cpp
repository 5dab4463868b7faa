#include "TestDatabase.h"

#include "SchoolProviders.h"

#include "db/Error.h"
#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace sabt::test {

namespace {

constexpr int loginTimeoutSeconds = 10;

// The value of one attribute of an ODBC connection string (no braces: the
// test server's string has none), empty when it is not there.
QString attribute(const QString &connectionString, const QString &key)
{
    for (const QString &part : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals > 0 && part.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(equals + 1).trimmed();
    }
    return QString();
}

// One connection to the test server's master database for the process,
// which creates and drops the test databases.
db::Connection &master()
{
    static std::unique_ptr<db::Connection> connection = openTestServer();
    return *connection;
}

// Creates a database on the test server, of the same family and kind as
// name, under a name that no database there has yet, and returns that name.
QString createServerDatabase(const QString &name)
{
    static int created = 0;
    static const QRegularExpression familyName(
        QStringLiteral("^(Niro|niro|Rahnamaee|Tosifi|kelvaro_[drt])([0-9]+)$"));
    const QRegularExpressionMatch match = familyName.match(name);
    const qint64 pid = QCoreApplication::applicationPid();
    const Dialect dialect(Dialect::Kind::SqlServer);
    QString lastError;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const qint64 n = pid * 101 + created * 7 + attempt;
        QString candidate;
        if (!match.hasMatch())
            candidate = QStringLiteral("sabt_t%1_%2").arg(pid).arg(created * 100 + attempt);
        else if (match.captured(2).toLongLong() <= 10000)
            candidate = match.captured(1) + QString::number(1001 + n % 9000);
        else
            candidate = match.captured(1) + QString::number(100000001 + n % 2000000000);
        try {
            master().execute(QStringLiteral("CREATE DATABASE ") + dialect.quote(candidate));
        } catch (const Error &error) {
            // Taken by another test process, or left by a crashed one.
            lastError = error.message();
            continue;
        }
        ++created;
        return candidate;
    }
    throw Error(QStringLiteral("No database created on the test server for %1: %2").arg(name, lastError));
}

} // namespace

QString testServerConnectionString()
{
    return qEnvironmentVariable("SABT_TEST_MSSQL");
}

bool hasTestServer()
{
    return !testServerConnectionString().isEmpty();
}

ConnectionSettings testServerSettings(const QString &database)
{
    const QString string = testServerConnectionString();
    ConnectionSettings s;
    s.provider = Provider::SqlServer;
    s.server = attribute(string, QStringLiteral("Server"));
    s.port = attribute(string, QStringLiteral("Port")).toInt();
    s.odbcDriver = attribute(string, QStringLiteral("Driver"));
    s.integratedAuth = false;
    s.userName = attribute(string, QStringLiteral("UID"));
    s.password = attribute(string, QStringLiteral("PWD"));
    s.database = database;
    return s;
}

std::unique_ptr<db::Connection> openTestServer(const QString &database)
{
    const QString name = database.isEmpty() ? QStringLiteral("master") : database;
    return std::make_unique<db::OdbcConnection>(
        testServerConnectionString() + QStringLiteral("Database=") + name + QLatin1Char(';'),
        loginTimeoutSeconds);
}

TestDatabase::TestDatabase(const QString &provider, const QString &name)
    : m_provider(provider)
    , m_name(name)
{
    if (onServer()) {
        if (!hasTestServer())
            throw Error(QStringLiteral("SABT_TEST_MSSQL is not set"));
        m_serverName = createServerDatabase(name);
    } else if (provider == QLatin1String("sqlite") || provider == QLatin1String("odbc-sqlite")) {
        m_serverName = name;
    } else {
        throw Error(QStringLiteral("Unknown school provider: %1").arg(provider));
    }
}

TestDatabase::~TestDatabase()
{
    m_setup.reset();
    if (!onServer())
        return;
    // The server ends a closed connection's session a moment after the
    // client has gone; until then the database counts as in use.
    const QString drop
        = QStringLiteral("DROP DATABASE ") + Dialect(Dialect::Kind::SqlServer).quote(m_serverName);
    for (int attempt = 1;; ++attempt) {
        try {
            master().execute(drop);
            return;
        } catch (const Error &error) {
            if (attempt == 50) {
                qWarning("test database %s not dropped: %s", qPrintable(m_serverName),
                    qPrintable(error.message()));
                return;
            }
        }
        QThread::msleep(100);
    }
}

Dialect TestDatabase::dialect() const
{
    return Dialect(onServer() ? Dialect::Kind::SqlServer : Dialect::Kind::Sqlite);
}

QString TestDatabase::code() const
{
    static const QRegularExpression trailingDigits(QStringLiteral("[0-9]+$"));
    return trailingDigits.match(m_serverName).captured();
}

db::Connection &TestDatabase::setup()
{
    if (!m_setup) {
        if (onServer())
            m_setup = openTestServer(m_serverName);
        else
            m_setup = std::make_unique<db::SqliteConnection>(filePath(), true);
    }
    return *m_setup;
}

void TestDatabase::closeSetup()
{
    m_setup.reset();
}

std::unique_ptr<SchoolConnection> TestDatabase::open()
{
    if (!onServer())
        return openSchoolFile(m_provider, filePath());
    const ConnectionSettings server = testServerSettings();
    return std::make_unique<SchoolConnection>(openTestServer(m_serverName), Dialect(Dialect::Kind::SqlServer),
        m_name, QStringLiteral("%1,%2").arg(server.server).arg(server.port));
}

ConnectionSettings TestDatabase::settings() const
{
    if (onServer())
        return testServerSettings(m_serverName);
    ConnectionSettings s;
    s.provider = Provider::Sqlite;
    s.server = m_dir.path();
    s.database = m_name;
    return s;
}

QString TestDatabase::filePath() const
{
    return onServer() ? QString() : m_dir.filePath(m_name + QStringLiteral(".sqlite"));
}

} // namespace sabt::test
