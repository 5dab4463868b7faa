#include "LaunchOptions.h"

namespace sabt {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    bool tabGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--screenshot")) {
            if (!hasValue)
                throw UsageError(QStringLiteral("--screenshot needs a file name"));
            options.screenshot = arguments.at(++i);
        } else if (argument == QLatin1String("--tab")) {
            bool ok = false;
            options.tab = hasValue ? arguments.at(++i).toInt(&ok) : 0;
            if (!ok || options.tab < 1 || options.tab > 4)
                throw UsageError(QStringLiteral("--tab needs a number from 1 to 4"));
            tabGiven = true;
        } else {
            options.databaseArguments.append(argument);
        }
    }
    if (tabGiven && options.screenshot.isEmpty())
        throw UsageError(QStringLiteral("--tab goes with --screenshot"));
    return options;
}

} // namespace sabt
