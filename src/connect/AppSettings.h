#pragma once

#include "ConnectionSettings.h"

#include <QString>
#include <memory>

class QSettings;

namespace sabt {

// The program's saved settings, over QSettings.
//  - System scope (the registry key SOFTWARE\Niro on Windows, a system
//    configuration file elsewhere): "server" and "dbase", written at every
//    press of the connect button; silently not saved when not writable.
//  - User scope: provider, server, port, user name and database of the last
//    successful connection, never the password; the one address the server
//    browser asks (127.0.0.1 unless set; never a broadcast); the ODBC driver
//    for SQL Server (the platform's default unless set); the query timeout
//    in seconds (30 unless set).
class AppSettings {
public:
    static AppSettings &instance();

    // Tests: keep every setting in files under dir, thrown away with it.
    static void useTestStore(const QString &dir);

    void saveServerAndDatabase(const QString &server, const QString &dbase);
    QString savedServer() const;
    QString savedDatabase() const;

    // The last successful connection. First use: SQL Server, database
    // "master"; on Windows ".\sqlexpress" with Windows authentication,
    // elsewhere "127.0.0.1" with an SQL Server login.
    ConnectionSettings lastConnection() const;
    void rememberConnection(const ConnectionSettings &settings);

    QString serverBrowserAddress() const;
    QString odbcDriver() const; // the ODBC driver for SQL Server
    // How long a SQL Server statement waits; 30 seconds unless set, 0: no limit.
    int queryTimeoutSeconds() const;

private:
    AppSettings() = default;
    std::unique_ptr<QSettings> systemStore() const;
    std::unique_ptr<QSettings> userStore() const;
};

} // namespace sabt
