#include "LaunchOptions.h"

#include "cli/ArgumentReader.h"
#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"

namespace sabt {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    const cli::DatabaseArguments database = cli::parseDatabaseArguments(arguments);
    cli::ArgumentReader reader(database.remaining);
    LaunchOptions options;
    options.database = database.settings;
    const std::optional<QString> screenshot = reader.option(QStringLiteral("--screenshot"));
    reader.finish();
    if (screenshot && screenshot->isEmpty())
        throw cli::UsageError(QStringLiteral("--screenshot needs a folder"));
    options.screenshotFolder = screenshot.value_or(QString());
    return options;
}

} // namespace sabt
