#include "SchoolConnection.h"

#include "InstanceLookup.h"
#include "SchoolFileAttach.h"
#include "SchoolFolder.h"
#include "SortedNames.h"
#include "SqlServerConnectionString.h"
#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <utility>

namespace sabt {

namespace {

// Whole seconds left before the deadline, at least one: a driver takes its
// timeouts in seconds, and 0 would mean none.
int secondsLeft(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qMax<qint64>(1, (deadline.remainingTime() + 999) / 1000));
}

// One timeout, the settings' login timeout, covers the instance lookup and the
// login: what the lookup took is not given to the login again. Without a login
// timeout the lookup still ends, after as long as FreeTDS would ask itself.
std::unique_ptr<db::Connection> openSqlServer(
    const ConnectionSettings &settings, const QDeadlineTimer &deadline, int queryTimeoutSeconds)
{
    constexpr int unlimitedLookupMs = 16000;
    const bool limited = settings.loginTimeoutSeconds > 0;
    const ConnectionSettings direct = withInstancePort(
        settings, limited ? static_cast<int>(deadline.remainingTime()) : unlimitedLookupMs);
    return std::make_unique<db::OdbcConnection>(
        sqlServerConnectionString(direct), limited ? secondsLeft(deadline) : 0, queryTimeoutSeconds);
}

QDeadlineTimer loginDeadline(const ConnectionSettings &settings)
{
    return QDeadlineTimer(std::chrono::seconds(qMax(0, settings.loginTimeoutSeconds)));
}

std::unique_ptr<db::Connection> openSqlServer(const ConnectionSettings &settings)
{
    return openSqlServer(settings, loginDeadline(settings), settings.queryTimeoutSeconds);
}

std::unique_ptr<SchoolConnection> openSqlite(const ConnectionSettings &settings)
{
    const QString path = SchoolFolder(settings.server).findFile(settings.database);
    auto connection = std::make_unique<db::SqliteConnection>(QStringLiteral(":memory:"));
    attachSchoolFile(*connection, path, settings.readOnly ? FileAccess::ReadOnly : FileAccess::ReadWrite);
    return std::make_unique<SchoolConnection>(std::move(connection), Dialect(Dialect::Kind::Sqlite),
        SchoolFolder::databaseNameOf(QFileInfo(path).fileName()),
        QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

} // namespace

SchoolConnection::SchoolConnection(
    std::unique_ptr<db::Connection> connection, Dialect dialect, QString databaseName, QString serverName)
    : m_connection(std::move(connection))
    , m_dialect(dialect)
    , m_databaseName(std::move(databaseName))
    , m_serverName(std::move(serverName))
{ }

std::unique_ptr<SchoolConnection> SchoolConnection::open(const ConnectionSettings &settings)
{
    if (settings.provider == Provider::Sqlite)
        return openSqlite(settings);
    const QString server = settings.port == 0
        ? settings.server
        : QStringLiteral("%1,%2").arg(settings.server).arg(settings.port);
    auto connection = std::make_unique<SchoolConnection>(
        openSqlServer(settings), Dialect(Dialect::Kind::SqlServer), settings.database, server);
    connection->m_reopen = [settings] { return openSqlServer(settings); };
    return connection;
}

void SchoolConnection::reopenIfClosed()
{
    if (m_connection->isOpen() || !m_reopen)
        return;
    std::unique_ptr<db::Connection> fresh = m_reopen();
    m_retired = std::exchange(m_connection, std::move(fresh));
}

std::unique_ptr<SchoolConnection> SchoolConnection::openFile(const QString &path, bool readOnly)
{
    const QFileInfo info(path);
    ConnectionSettings settings;
    settings.readOnly = readOnly;
    settings.provider = Provider::Sqlite;
    settings.server = info.absolutePath();
    settings.database = info.fileName();
    return open(settings);
}

QStringList listDatabases(const ConnectionSettings &settings)
{
    if (settings.provider == Provider::Sqlite)
        return SchoolFolder(settings.server).databaseNames();

    // The same timeout covers the lookup, the login and the listing itself.
    ConnectionSettings master = settings;
    master.database = QStringLiteral("master");
    const QDeadlineTimer deadline = loginDeadline(master);
    auto connection = openSqlServer(master, deadline,
        master.loginTimeoutSeconds > 0 ? secondsLeft(deadline) : master.queryTimeoutSeconds);
    auto query
        = connection->prepare(QStringLiteral("use master; Select name from Sys.Databases  order by name "));
    QStringList names;
    do {
        while (query->next())
            names << query->text(QStringLiteral("name"));
    } while (query->nextResult());
    return sortedUniqueIgnoringCase(names);
}

} // namespace sabt
