#include "DatabaseArguments.h"

#include "PasswordPrompt.h"
#include "UsageError.h"

#include <QDir>
#include <QFileInfo>

namespace sabt::cli {

namespace {

const QString kFile = QStringLiteral("--db");
const QString kServer = QStringLiteral("-S");
const QString kDatabase = QStringLiteral("-d");
const QString kUser = QStringLiteral("-U");

// Takes "NAME VALUE" (and for a long name "NAME=VALUE") out of args; the
// last one counts.
std::optional<QString> take(QStringList &args, const QString &name)
{
    std::optional<QString> value;
    const QString withValue = name + QLatin1Char('=');
    const bool longName = name.startsWith(QLatin1String("--"));
    for (qsizetype i = 0; i < args.size();) {
        if (longName && args[i].startsWith(withValue)) {
            value = args[i].mid(withValue.size());
            args.remove(i);
        } else if (args[i] == name) {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(name));
            value = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    return value;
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
    const int port = server.mid(comma + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        throw UsageError(
            QStringLiteral("-S takes SERVER or SERVER,PORT with a port from 1 to 65535, not '%1'")
                .arg(server));
    settings.server = server.left(comma);
    settings.port = port;
}

void refusePassword(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == QLatin1String("-P") || arg.startsWith(QLatin1String("--password")))
            throw UsageError(
                QStringLiteral("a password is never taken as an argument: set SABT_PASSWORD or type it "
                               "when asked"));
    }
}

void setUser(ConnectionSettings &settings, const std::optional<QString> &user)
{
    if (!user)
        return;
    if (user->isEmpty())
        throw UsageError(QStringLiteral("-U needs a user name"));
    settings.integratedAuth = false;
    settings.userName = *user;
}

} // namespace

DatabaseArguments parseDatabaseArguments(const QStringList &args)
{
    DatabaseArguments result;
    result.remaining = args;
    QStringList &rest = result.remaining;
    refusePassword(rest);
    const std::optional<QString> file = take(rest, kFile);
    const std::optional<QString> server = take(rest, kServer);
    const std::optional<QString> database = take(rest, kDatabase);
    const std::optional<QString> user = take(rest, kUser);

    if (file) {
        if (server || database || user)
            throw UsageError(QStringLiteral("--db FILE and -S/-d/-U cannot be used together"));
        if (file->isEmpty())
            throw UsageError(QStringLiteral("--db needs a file name"));
        const QFileInfo info(*file);
        ConnectionSettings settings;
        settings.provider = Provider::Sqlite;
        settings.server = info.absolutePath();
        settings.database = info.fileName();
        result.settings = settings;
        return result;
    }
    if (!server && !database && !user)
        return result;
    if (!server || server->isEmpty() || !database || database->isEmpty())
        throw UsageError(QStringLiteral("SQL Server needs both -S SERVER and -d DATABASE"));

    ConnectionSettings settings;
    settings.provider = Provider::SqlServer;
    setServer(settings, *server);
    settings.database = *database;
    setUser(settings, user);
    result.settings = settings;
    return result;
}

DatabaseArguments requireDatabaseArguments(const QStringList &args)
{
    DatabaseArguments result = parseDatabaseArguments(args);
    if (!result.settings)
        throw UsageError(QStringLiteral("missing the database: --db FILE or -S SERVER -d DATABASE"));
    return result;
}

DatabaseArguments parseServerArguments(const QStringList &args)
{
    DatabaseArguments result;
    result.remaining = args;
    QStringList &rest = result.remaining;
    refusePassword(rest);
    if (take(rest, kFile) || take(rest, kDatabase))
        throw UsageError(
            QStringLiteral("this command makes its own databases: give -S SERVER without -d or --db"));
    const std::optional<QString> server = take(rest, kServer);
    const std::optional<QString> user = take(rest, kUser);
    if (!server) {
        if (user)
            throw UsageError(QStringLiteral("-U needs -S SERVER"));
        return result;
    }
    if (server->isEmpty())
        throw UsageError(QStringLiteral("-S needs a server name"));
    ConnectionSettings settings;
    settings.provider = Provider::SqlServer;
    setServer(settings, *server);
    setUser(settings, user);
    result.settings = settings;
    return result;
}

void askPassword(ConnectionSettings &settings)
{
    if (settings.provider != Provider::SqlServer || settings.integratedAuth)
        return;
    if (qEnvironmentVariableIsSet("SABT_PASSWORD")) {
        settings.password = qEnvironmentVariable("SABT_PASSWORD");
        return;
    }
    settings.password = readPasswordFromTerminal(
        QStringLiteral("گذرواژه %1 روي %2: ").arg(settings.userName, settings.server));
}

} // namespace sabt::cli
