#include "SchoolConnection.h"

#include "SchoolFileAttach.h"
#include "SchoolFolder.h"
#include "SortedNames.h"
#include "SqlServerOpen.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace sabt {

namespace {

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
    auto connection = openSqlServer(master, FirstQueries::WithinLoginTimeout);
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
