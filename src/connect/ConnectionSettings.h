#pragma once

#include <QString>

namespace sabt {

enum class Provider { SqlServer, Sqlite };

// Everything needed to open a school database. The password lives only here,
// in memory; it is never saved.
struct ConnectionSettings {
    Provider provider = Provider::SqlServer;
    // SQL Server: HOST, HOST\INSTANCE, .\INSTANCE or (local). SQLite: a folder.
    QString server;
    int port = 0; // 0: the default port or the instance's
    // SQL Server: the database name. SQLite: a file name in the folder, with
    // or without its extension.
    QString database;
    bool integratedAuth = true;
    QString userName;
    QString password;
    QString odbcDriver; // empty: the platform's default driver
    int loginTimeoutSeconds = 10;
    // SQL Server: how long a statement waits for the server (a lock held by
    // another program, a slow query) before it fails; 0: no limit.
    int queryTimeoutSeconds = 30;
    // SQLite: the work only reads, so the file is opened read-only (a
    // read-only file in a read-only folder opens too).
    bool readOnly = false;
};

} // namespace sabt
