#include "LaunchOptions.h"

#include "cli/ArgumentReader.h"
#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"

namespace sabt {

LaunchOptions LaunchOptions::parse(const QStringList &arguments)
{
    using cli::UsageError;
    const cli::DatabaseArguments database = cli::parseDatabaseArguments(arguments);
    cli::ArgumentReader reader(database.remaining);
    LaunchOptions options;
    options.database = database.settings;
    const std::optional<QString> screenshot = reader.option(QStringLiteral("--screenshot"));
    const std::optional<qint64> tab = reader.number(QStringLiteral("--tab"), 1, tabCount);
    reader.finish();
    if (screenshot && screenshot->isEmpty())
        throw UsageError(QStringLiteral("--screenshot needs a file name"));
    if (tab && !screenshot)
        throw UsageError(QStringLiteral("--tab goes with --screenshot"));
    options.screenshot = screenshot.value_or(QString());
    options.tab = int(tab.value_or(options.tab));
    return options;
}

} // namespace sabt
