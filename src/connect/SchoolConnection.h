#pragma once

#include "ConnectionSettings.h"
#include "db/Connection.h"
#include "schooldb/Dialect.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace sabt {

// One open school database: the connection, its dialect, the database name
// as the user chose it (a SQLite file's name without its extension) and the
// server it is on (SQL Server: as the user named it, with the port when one
// was given; SQLite: the file's folder), for the change log.
class SchoolConnection {
public:
    SchoolConnection(std::unique_ptr<db::Connection> connection, Dialect dialect, QString databaseName,
        QString serverName = QString());

    // Opens the database the settings name; throws sabt::Error with the
    // driver's message when it cannot. On SQL Server the settings' login
    // timeout covers the whole opening: a named instance's lookup and the
    // login. It blocks: the window calls it off its own thread.
    static std::unique_ptr<SchoolConnection> open(const ConnectionSettings &settings);
    // Opens a SQLite school database file directly (its folder is the
    // server), read-only when readOnly.
    static std::unique_ptr<SchoolConnection> openFile(const QString &path, bool readOnly = false);

    db::Connection &db() { return *m_connection; }
    const Dialect &dialect() const { return m_dialect; }
    const QString &databaseName() const { return m_databaseName; }
    // The server as the user named it (with its port when one was given), or
    // the SQLite folder; what the change log records.
    const QString &serverName() const { return m_serverName; }

    // A connection closed after a failure that left its session in doubt
    // (db::Connection::isOpen()) is opened again from the settings it was
    // opened with. The closed one is kept until the next reopening, so that
    // what still refers to it stays valid. Throws sabt::Error when the server
    // cannot be reached.
    void reopenIfClosed();

    // Shortcut for db().prepare().
    std::unique_ptr<db::Statement> prepare(const QString &sql) { return m_connection->prepare(sql); }

private:
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Connection> m_retired;
    std::function<std::unique_ptr<db::Connection>()> m_reopen;
    Dialect m_dialect;
    QString m_databaseName;
    QString m_serverName;
};

// The databases of a server (SQL Server: sys.databases of master; SQLite: the
// folder's database files without extension), sorted without regard to case,
// no duplicates. The settings' database is ignored. On SQL Server the login
// timeout covers the instance lookup, the login and the listing query.
QStringList listDatabases(const ConnectionSettings &settings);

} // namespace sabt
