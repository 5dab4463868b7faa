#include "SqlServerConnectionString.h"

#include "db/Error.h"
#include "db/OdbcConnection.h"

#include <QRegularExpression>

namespace sabt {

namespace {

// The port of SQL Server's default instance.
constexpr int defaultPort = 1433;

QString defaultDriver()
{
#ifdef Q_OS_WIN
    return preferredWindowsDriver(db::OdbcConnection::installedDrivers());
#else
    return QStringLiteral("FreeTDS");
#endif
}

bool isFreeTds(const QString &driver)
{
    return driver.contains(QLatin1String("freetds"), Qt::CaseInsensitive)
        || driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive);
}

// Microsoft's "ODBC Driver N for SQL Server" from version 18 on.
bool encryptsByDefault(const QString &driver)
{
    static const QRegularExpression pattern(
        QStringLiteral("^ODBC Driver (\\d+) for SQL Server$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(driver);
    return match.hasMatch() && match.captured(1).toInt() >= 18;
}

// "." and "(local)" name this machine.
bool isThisMachine(const QString &host)
{
    return host == QLatin1String(".") || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

// One connection-string value as the driver reads it. FreeTDS ends a braced
// value at the first "};" and keeps "}}" as two braces, so for it a value is
// braced as it is, and a value holding "};" cannot be written at all.
QString escapedValue(const QString &key, const QString &value, bool freeTds)
{
    const QString escaped = db::OdbcConnection::escapeValue(value);
    if (!freeTds || escaped == value)
        return escaped;
    if (value.contains(QLatin1String("};")))
        throw Error(QStringLiteral("The FreeTDS driver cannot take a %1 value that holds \"};\"").arg(key));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

} // namespace

QString sqlServerConnectionString(const ConnectionSettings &settings)
{
    const QString driver = settings.odbcDriver.isEmpty() ? defaultDriver() : settings.odbcDriver;
    const bool freeTds = isFreeTds(driver);

    QStringList parts;
    const auto add = [&](const QString &key, const QString &value) {
        parts.append(key + QLatin1Char('=') + escapedValue(key, value, freeTds));
    };

    // The driver's name goes in braces, as driver managers expect it.
    const QString escapedDriver = escapedValue(QStringLiteral("DRIVER"), driver, freeTds);
    parts.append(QStringLiteral("DRIVER=")
        + (escapedDriver.startsWith(QLatin1Char('{')) ? escapedDriver
                                                      : QLatin1Char('{') + escapedDriver + QLatin1Char('}')));

    const QString server = settings.server.trimmed();
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    QString host = slash < 0 ? server : server.left(slash);
    const QString instance = slash < 0 ? QString() : server.mid(slash + 1);
    // FreeTDS looks the host up by name and knows neither "." nor "(local)".
    if (freeTds && isThisMachine(host))
        host = QStringLiteral("127.0.0.1");
    QString serverValue = instance.isEmpty() ? host : host + QLatin1Char('\\') + instance;
    if (settings.port > 0 && !freeTds)
        serverValue += QLatin1Char(',') + QString::number(settings.port);
    add(QStringLiteral("Server"), serverValue);
    // FreeTDS guesses a wrong port when given none. A host without an
    // instance means the default instance on 1433, as SQL Server's own tools
    // read it; HOST\INSTANCE without a port is left to FreeTDS, which asks
    // that host's SQL Server Browser for the instance's port.
    if (freeTds && settings.port > 0)
        add(QStringLiteral("Port"), QString::number(settings.port));
    else if (freeTds && instance.isEmpty())
        add(QStringLiteral("Port"), QString::number(defaultPort));

    if (!settings.database.isEmpty())
        add(QStringLiteral("Database"), settings.database);

    if (encryptsByDefault(driver) && isThisMachine(host))
        add(QStringLiteral("TrustServerCertificate"), QStringLiteral("Yes"));

    if (settings.integratedAuth) {
        add(QStringLiteral("Trusted_Connection"), QStringLiteral("Yes"));
    } else {
        add(QStringLiteral("UID"), settings.userName);
        add(QStringLiteral("PWD"), settings.password);
    }

    if (freeTds) {
        add(QStringLiteral("ClientCharset"), QStringLiteral("UTF-8"));
        add(QStringLiteral("TDS_Version"), QStringLiteral("7.4"));
    }

    // The closing ";" matters: FreeTDS reads a braced value only up to "};".
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

bool usesFreeTds(const ConnectionSettings &settings)
{
    return isFreeTds(settings.odbcDriver.isEmpty() ? defaultDriver() : settings.odbcDriver);
}

QString preferredWindowsDriver(const QStringList &installed)
{
    for (const QString &driver : { QStringLiteral("ODBC Driver 18 for SQL Server"),
             QStringLiteral("ODBC Driver 17 for SQL Server") }) {
        if (installed.contains(driver, Qt::CaseInsensitive))
            return driver;
    }
    return QStringLiteral("SQL Server");
}

} // namespace sabt
