#pragma once

#include "ConnectionSettings.h"

#include <QString>
#include <memory>

class QSettings;

namespace sabt {

// The program's saved settings, over QSettings.
//  - System scope (the registry key HKLM\SOFTWARE\Niro in the registry's
//    32-bit view on Windows, where the school system's 32-bit programs keep
//    it; a system configuration file elsewhere): "server" and "dbase", written
//    at every press of the connect button; silently not saved when not
//    writable.
//  - User scope: provider, server, port, user name and database of the last
//    successful connection, never the password; the one address the server
//    browser asks (127.0.0.1 unless set; never a broadcast); the ODBC driver
//    for SQL Server (odbc/driver: the platform's default unless set); the
//    query and login timeouts in seconds (odbc/queryTimeoutSeconds, 30
//    unless set; odbc/loginTimeoutSeconds, 10 unless set).
// With SABT_SETTINGS_DIR set (useStoreFromEnvironment()), both scopes live in
// INI files under that folder instead, as in tests.
class AppSettings {
public:
    static AppSettings &instance();

    // Tests: keep every setting in files under dir, thrown away with it.
    static void useTestStore(const QString &dir);
    static QString testStore(); // empty: the real stores
    // The same for the folder SABT_SETTINGS_DIR names, when it is set.
    static constexpr const char *settingsFolderVariable = "SABT_SETTINGS_DIR";
    static void useStoreFromEnvironment();

    void saveServerAndDatabase(const QString &server, const QString &dbase);
    QString savedServer() const;
    QString savedDatabase() const;

    // What every connection starts from, whoever opens it (the window, the
    // command line, "gui -S"): the ODBC driver and the login and query
    // timeouts as set, nothing else.
    ConnectionSettings newConnection() const;
    // Tests and set-up: keeps the driver (empty: the platform's default) and
    // the timeouts of defaults for newConnection().
    void setConnectionDefaults(const ConnectionSettings &defaults);

    // The last successful connection over newConnection(); first use: SQL
    // Server, the machine-wide "server" and "dbase" when they are set, else
    // "master" on the platform's default server: ".\sqlexpress" with Windows
    // authentication on Windows, elsewhere "127.0.0.1" with an SQL Server
    // login. The connection dialog reads it each time it is shown.
    ConnectionSettings lastConnection() const;
    void rememberConnection(const ConnectionSettings &settings);

    QString serverBrowserAddress() const;

private:
    AppSettings() = default;
    std::unique_ptr<QSettings> systemStore() const;
    std::unique_ptr<QSettings> userStore() const;
};

} // namespace sabt
