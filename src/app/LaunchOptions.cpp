#include "LaunchOptions.h"

#include "cli/ArgumentReader.h"
#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"

namespace sabt {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    LaunchOptions options;
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        options.help = true;
        return options;
    }
    const cli::DatabaseArguments database = cli::parseDatabaseArguments(arguments);
    cli::ArgumentReader reader(database.remaining);
    options.database = database.settings;
    const std::optional<QString> screenshot = reader.option(QStringLiteral("--screenshot"));
    // "gui FILE" is "gui --db FILE".
    if (!options.database && !reader.remaining().isEmpty())
        options.database = cli::parseDatabaseArguments(
            { QStringLiteral("--db"), reader.positional(QStringLiteral("FILE")) })
                               .settings;
    reader.finish();
    if (screenshot && screenshot->isEmpty())
        throw cli::UsageError(QStringLiteral("--screenshot needs a folder"));
    options.screenshotFolder = screenshot.value_or(QString());
    return options;
}

} // namespace sabt
