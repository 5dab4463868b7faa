#pragma once

#include "connect/ConnectionSettings.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "schooldb/Dialect.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace sabt::test {

// The SQL Server of the tests: the connection string in SABT_TEST_MSSQL,
// empty when the variable is not set.
QString testServerConnectionString();
bool hasTestServer();
// The test server as the program's own settings name it: provider SQL
// Server, its host and port, an SQL Server login with its password, and the
// database given.
ConnectionSettings testServerSettings(const QString &database = QString());
// A connection to the test server's database of that name ("master" when
// empty), opened through the ODBC layer.
std::unique_ptr<db::Connection> openTestServer(const QString &database = QString());

// One empty school database for one test, on one school provider:
//  "sqlite"       a SQLite file in a temporary folder, opened by the program's
//                 own SQLite provider;
//  "odbc-sqlite"  the same file through the ODBC layer and the SQLite ODBC
//                 driver;
//  "mssql"        a database of its own on the test server, dropped again by
//                 the destructor.
//
// name is the database's name as the user chose it (Niro12345). A file takes
// it as it is. On the server many test processes share one server, so the
// database gets a name of its own: the same family prefix and a school code
// in the same kind's range (at most 10000, or above), unique on the server;
// serverName() and code() tell it. Names without a family get a neutral
// unique name.
class TestDatabase {
public:
    TestDatabase(const QString &provider, const QString &name);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &provider() const { return m_provider; }
    const QString &name() const { return m_name; }
    Dialect dialect() const;
    bool onServer() const { return m_provider == QLatin1String("mssql"); }

    // The name the database really has: the file's base name, or the server
    // database's name.
    const QString &serverName() const { return m_serverName; }
    // The school code in serverName(), as text ("12345").
    QString code() const;

    // A connection for building the fixture, opened on first use; close it
    // with closeSetup() before the database is opened another way that must
    // see it whole (SQLite files are written through it directly).
    db::Connection &setup();
    void closeSetup();

    // Opens the school database the way the provider names, with name() as
    // the database name the program works with.
    std::unique_ptr<SchoolConnection> open();

    // How the window's connection dialog and the command line reach it: the
    // SQLite provider with the folder, or the test server with serverName().
    ConnectionSettings settings() const;
    // The SQLite file's path; empty on the server.
    QString filePath() const;
    QString folder() const { return m_dir.path(); }

private:
    QString m_provider;
    QString m_name;
    QString m_serverName;
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_setup;
};

} // namespace sabt::test
