#include "AppSettings.h"

#include <QDir>
#include <QSettings>

namespace sabt {

namespace {

// Set by useTestStore(): both scopes then live in files under this folder.
QString &testStoreDir()
{
    static QString dir;
    return dir;
}

const QString sqlServerName = QStringLiteral("SQL Server");
const QString sqliteName = QStringLiteral("SQLite");

// The first use's server. On Windows the local SQL Server Express with
// Windows authentication, as the school system installs it. Elsewhere a named
// instance and Windows authentication cannot work: the local server by its
// address, with an SQL Server login.
#ifdef Q_OS_WIN
const QString defaultServer = QStringLiteral(".\\sqlexpress");
constexpr bool defaultIntegratedAuth = true;
#else
const QString defaultServer = QStringLiteral("127.0.0.1");
constexpr bool defaultIntegratedAuth = false;
#endif

namespace key {
const QString server = QStringLiteral("server");
const QString dbase = QStringLiteral("dbase");
const QString provider = QStringLiteral("connection/provider");
const QString connectionServer = QStringLiteral("connection/server");
const QString port = QStringLiteral("connection/port");
const QString userName = QStringLiteral("connection/userName");
const QString database = QStringLiteral("connection/database");
const QString integratedAuth = QStringLiteral("connection/integratedAuth");
const QString serverBrowserAddress = QStringLiteral("serverBrowser/address");
const QString odbcDriver = QStringLiteral("odbc/driver");
const QString queryTimeoutSeconds = QStringLiteral("odbc/queryTimeoutSeconds");
const QString loginTimeoutSeconds = QStringLiteral("odbc/loginTimeoutSeconds");
} // namespace key

// A number of seconds from the store: fallback when it is not set, not a
// number or negative.
int seconds(const QSettings &store, const QString &name, int fallback)
{
    bool ok = false;
    const int value = store.value(name).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

} // namespace

AppSettings &AppSettings::instance()
{
    static AppSettings settings;
    return settings;
}

void AppSettings::useTestStore(const QString &dir)
{
    testStoreDir() = dir;
}

QString AppSettings::testStore()
{
    return testStoreDir();
}

void AppSettings::useStoreFromEnvironment()
{
    const QString dir = qEnvironmentVariable(settingsFolderVariable);
    if (!dir.isEmpty())
        useTestStore(dir);
}

std::unique_ptr<QSettings> AppSettings::systemStore() const
{
    if (!testStoreDir().isEmpty())
        return std::make_unique<QSettings>(
            QDir(testStoreDir()).filePath(QStringLiteral("system/Niro.ini")), QSettings::IniFormat);
#ifdef Q_OS_WIN
    // The school system's programs are 32-bit: on 64-bit Windows their
    // machine-wide values live in the registry's 32-bit view (WOW6432Node).
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Niro"), QSettings::Registry32Format);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Niro"));
#endif
}

std::unique_ptr<QSettings> AppSettings::userStore() const
{
    if (!testStoreDir().isEmpty())
        return std::make_unique<QSettings>(
            QDir(testStoreDir()).filePath(QStringLiteral("user/sabt.ini")), QSettings::IniFormat);
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("sabt"), QStringLiteral("sabt"));
}

void AppSettings::saveServerAndDatabase(const QString &server, const QString &dbase)
{
    const auto store = systemStore();
    if (!store->isWritable())
        return;
    store->setValue(key::server, server);
    store->setValue(key::dbase, dbase);
}

QString AppSettings::savedServer() const
{
    return systemStore()->value(key::server).toString();
}

QString AppSettings::savedDatabase() const
{
    return systemStore()->value(key::dbase).toString();
}

ConnectionSettings AppSettings::lastConnection() const
{
    const auto store = userStore();
    ConnectionSettings settings = newConnection();
    settings.provider
        = store->value(key::provider).toString() == sqliteName ? Provider::Sqlite : Provider::SqlServer;
    // Before the first connection, the values the school system keeps
    // machine-wide, read afresh each time, else the platform's default.
    const QString legacyServer = savedServer();
    const QString legacyDatabase = savedDatabase();
    settings.server
        = store->value(key::connectionServer, legacyServer.isEmpty() ? defaultServer : legacyServer).toString();
    settings.port = store->value(key::port, 0).toInt();
    settings.database
        = store->value(key::database, legacyDatabase.isEmpty() ? QStringLiteral("master") : legacyDatabase)
              .toString();
    settings.integratedAuth = store->value(key::integratedAuth, defaultIntegratedAuth).toBool();
    settings.userName = store->value(key::userName).toString();
    return settings;
}

ConnectionSettings AppSettings::newConnection() const
{
    const auto store = userStore();
    const ConnectionSettings defaults;
    ConnectionSettings settings;
    settings.odbcDriver = store->value(key::odbcDriver).toString();
    settings.loginTimeoutSeconds = seconds(*store, key::loginTimeoutSeconds, defaults.loginTimeoutSeconds);
    settings.queryTimeoutSeconds = seconds(*store, key::queryTimeoutSeconds, defaults.queryTimeoutSeconds);
    return settings;
}

void AppSettings::rememberConnection(const ConnectionSettings &settings)
{
    const auto store = userStore();
    store->setValue(key::provider, settings.provider == Provider::Sqlite ? sqliteName : sqlServerName);
    store->setValue(key::connectionServer, settings.server);
    store->setValue(key::port, settings.port);
    store->setValue(key::userName, settings.userName);
    store->setValue(key::database, settings.database);
    store->setValue(key::integratedAuth, settings.integratedAuth);
}

QString AppSettings::serverBrowserAddress() const
{
    return userStore()->value(key::serverBrowserAddress, QStringLiteral("127.0.0.1")).toString();
}

void AppSettings::setConnectionDefaults(const ConnectionSettings &defaults)
{
    const auto store = userStore();
    store->setValue(key::odbcDriver, defaults.odbcDriver);
    store->setValue(key::queryTimeoutSeconds, defaults.queryTimeoutSeconds);
    store->setValue(key::loginTimeoutSeconds, defaults.loginTimeoutSeconds);
}

} // namespace sabt
