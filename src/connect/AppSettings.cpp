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
} // namespace key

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

std::unique_ptr<QSettings> AppSettings::systemStore() const
{
    if (!testStoreDir().isEmpty())
        return std::make_unique<QSettings>(
            QDir(testStoreDir()).filePath(QStringLiteral("system/Niro.ini")), QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Niro"), QSettings::NativeFormat);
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
    ConnectionSettings settings;
    settings.provider
        = store->value(key::provider).toString() == sqliteName ? Provider::Sqlite : Provider::SqlServer;
    settings.server = store->value(key::connectionServer, defaultServer).toString();
    settings.port = store->value(key::port, 0).toInt();
    settings.database = store->value(key::database, QStringLiteral("master")).toString();
    settings.integratedAuth = store->value(key::integratedAuth, defaultIntegratedAuth).toBool();
    settings.userName = store->value(key::userName).toString();
    settings.odbcDriver = odbcDriver();
    settings.queryTimeoutSeconds = queryTimeoutSeconds();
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

QString AppSettings::odbcDriver() const
{
    return userStore()->value(key::odbcDriver).toString();
}

int AppSettings::queryTimeoutSeconds() const
{
    bool ok = false;
    const int seconds = userStore()->value(key::queryTimeoutSeconds).toInt(&ok);
    return ok && seconds >= 0 ? seconds : ConnectionSettings().queryTimeoutSeconds;
}

} // namespace sabt
