#include "DatabaseArguments.h"

#include "PasswordPrompt.h"
#include "UsageError.h"
#include "connect/AppSettings.h"
#include "connect/SchoolFolder.h"
#include "db/Error.h"
#include "schooldb/InputText.h"

#include <QDir>
#include <QFileInfo>

namespace sabt::cli {

namespace {

const QString kFile = QStringLiteral("--db");
const QString kServer = QStringLiteral("-S");
const QString kDatabase = QStringLiteral("-d");
const QString kUser = QStringLiteral("-U");

void refusePassword(ArgumentReader &reader)
{
    if (reader.flag(QStringLiteral("-P")) || reader.flag(QStringLiteral("--password"))
        || reader.option(QStringLiteral("--password")))
        throw UsageError(QStringLiteral(
            "a password is never taken as an argument: set SABT_PASSWORD or type it when asked"));
}

// "HOST", "HOST\INSTANCE" or "HOST,PORT".
void setServer(ConnectionSettings &settings, const QString &server)
{
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    if (comma < 0) {
        settings.server = server;
        return;
    }
    bool ok = false;
    const int port = toAsciiDigits(server.mid(comma + 1)).toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw UsageError(
            QStringLiteral("-S takes SERVER or SERVER,PORT with a port from 1 to 65535, not '%1'")
                .arg(server));
    settings.server = server.left(comma);
    settings.port = port;
}

} // namespace

std::optional<ConnectionSettings> readServerArguments(ArgumentReader &reader)
{
    refusePassword(reader);
    const std::optional<QString> server = reader.option(kServer);
    const std::optional<QString> user = reader.option(kUser);
    if (!server && !user)
        return std::nullopt;
    if (!server || server->isEmpty())
        throw UsageError(QStringLiteral("SQL Server needs -S SERVER"));
    ConnectionSettings settings = AppSettings::instance().newConnection();
    settings.provider = Provider::SqlServer;
    setServer(settings, *server);
    if (user) {
        if (user->isEmpty())
            throw UsageError(QStringLiteral("-U needs a user name"));
        settings.integratedAuth = false;
        settings.userName = *user;
    }
    return settings;
}

DatabaseArguments parseDatabaseArguments(const QStringList &args)
{
    ArgumentReader reader(args);
    const std::optional<QString> file = reader.option(kFile);
    const std::optional<QString> database = reader.option(kDatabase);
    std::optional<ConnectionSettings> settings = readServerArguments(reader);
    DatabaseArguments result;
    result.remaining = reader.remaining();

    if (file) {
        if (settings || database)
            throw UsageError(QStringLiteral("--db FILE and -S/-d/-U cannot be used together"));
        if (file->isEmpty())
            throw UsageError(QStringLiteral("--db needs a file name"));
        const QFileInfo info(*file);
        result.settings = AppSettings::instance().newConnection();
        result.settings->provider = Provider::Sqlite;
        result.settings->server = info.absolutePath();
        result.settings->database = info.fileName();
        return result;
    }
    if (!settings && !database)
        return result;
    if (!settings || !database || database->isEmpty() || settings->server.isEmpty())
        throw UsageError(QStringLiteral("SQL Server needs both -S SERVER and -d DATABASE"));
    settings->database = *database;
    result.settings = settings;
    return result;
}

DatabaseArguments requireDatabaseArguments(const QStringList &args)
{
    DatabaseArguments result = parseDatabaseArguments(args);
    if (result.settings)
        return result;
    // A database file named without --db: the likeliest slip.
    for (const QString &arg : std::as_const(result.remaining)) {
        if (!arg.startsWith(QLatin1Char('-'))
            && (!SchoolFolder::databaseNameOf(QFileInfo(arg).fileName()).isEmpty()
                || QFileInfo(arg).isFile()))
            throw UsageError(QStringLiteral("missing the database: did you mean --db %1?")
                                 .arg(QDir::toNativeSeparators(arg)));
    }
    throw UsageError(QStringLiteral("missing the database: --db FILE or -S SERVER -d DATABASE"));
}

DatabaseArguments parseServerArguments(const QStringList &args)
{
    ArgumentReader reader(args);
    if (reader.option(kFile) || reader.option(kDatabase))
        throw UsageError(
            QStringLiteral("this command makes its own databases: give -S SERVER without -d or --db"));
    DatabaseArguments result;
    result.settings = readServerArguments(reader);
    result.remaining = reader.remaining();
    return result;
}

void askPassword(ConnectionSettings &settings)
{
    if (settings.provider != Provider::SqlServer || settings.integratedAuth)
        return;
    settings.password = qEnvironmentVariableIsSet("SABT_PASSWORD")
        ? qEnvironmentVariable("SABT_PASSWORD")
        : readPasswordFromTerminal(
            QStringLiteral("گذرواژه %1 روي %2: ").arg(settings.userName, settings.server));
    // The server would refuse the login; tell the user what is missing rather
    // than what the driver makes of it.
    if (settings.password.isEmpty())
        throw Error(QStringLiteral("براي ورود با نام كاربر «%1» گذرواژه لازم است: SABT_PASSWORD خالي است يا "
                                   "گذرواژه اي وارد نشد.")
                        .arg(settings.userName));
}

} // namespace sabt::cli
