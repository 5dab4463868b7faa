#include "LaunchOptions.h"

#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"

namespace sabt {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    using cli::UsageError;
    const cli::DatabaseArguments database = cli::parseDatabaseArguments(arguments);
    LaunchOptions options;
    options.database = database.settings;

    const QStringList &rest = database.remaining;
    bool tabGiven = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QString &argument = rest.at(i);
        const bool hasValue = i + 1 < rest.size();
        if (argument == QLatin1String("--screenshot")) {
            if (!hasValue)
                throw UsageError(QStringLiteral("--screenshot needs a file name"));
            options.screenshot = rest.at(++i);
        } else if (argument == QLatin1String("--tab")) {
            bool ok = false;
            options.tab = hasValue ? rest.at(++i).toInt(&ok) : 0;
            if (!ok || options.tab < 1 || options.tab > 4)
                throw UsageError(QStringLiteral("--tab needs a number from 1 to 4"));
            tabGiven = true;
        } else {
            throw UsageError(
                QStringLiteral("unknown argument '%1'; usage: sabt gui [DB] [--screenshot FILE [--tab N]]")
                    .arg(argument));
        }
    }
    if (tabGiven && options.screenshot.isEmpty())
        throw UsageError(QStringLiteral("--tab goes with --screenshot"));
    return options;
}

} // namespace sabt
