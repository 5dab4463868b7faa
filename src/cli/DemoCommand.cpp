#include "DemoCommand.h"

#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "UsageError.h"
#include "connect/SqlServerOpen.h"
#include "db/Error.h"
#include "demo/DemoGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace sabt::cli {

DemoServerOpener demoServerOpener(const ConnectionSettings &settings)
{
    return [settings](const QString &database) -> std::unique_ptr<db::Connection> {
        ConnectionSettings target = settings;
        target.database = database;
        return openSqlServer(target);
    };
}

// sabt demo DIR [--students N] [--photos N] [--seed S] [--replace]; DIR is
// created when it does not exist yet.
// sabt demo -S SERVER [-U USER] [--students N] [--seed S] [--replace]: the
// same databases on a SQL Server.
// Either refuses databases that exist already without --replace, and prints
// a line for each database (and the photo folder) it made.
int demoCommand(const QStringList &args)
{
    const DatabaseArguments server = parseServerArguments(args);
    ArgumentReader reader(server.remaining);
    constexpr qint64 most = 10'000'000;
    const DemoOptions defaults;
    const int students
        = static_cast<int>(reader.number(QStringLiteral("--students"), 0, most).value_or(defaults.students));
    const std::optional<qint64> photos = reader.number(QStringLiteral("--photos"), 0, most);
    const auto seed = static_cast<std::uint64_t>(
        reader.number(QStringLiteral("--seed"), 0, std::numeric_limits<qint64>::max())
            .value_or(static_cast<qint64>(defaults.seed)));
    const bool replace = reader.flag(QStringLiteral("--replace"));
    const auto created = [](const QString &line) { printOut(line); };

    if (server.settings) {
        if (photos)
            throw UsageError(
                QStringLiteral("--photos writes a folder of photos: use it with DIR, not with -S"));
        reader.finish();
        ConnectionSettings settings = *server.settings;
        askPassword(settings);
        DemoServerOptions options;
        options.open = demoServerOpener(settings);
        options.students = students;
        options.seed = seed;
        options.replace = replace;
        generateServerDemo(options, created);
        return 0;
    }

    const QString directory = reader.positional(QStringLiteral("DIR"));
    reader.finish();
    const QFileInfo info(directory);
    if (info.exists() && !info.isDir())
        throw Error(QStringLiteral("«%1» پوشه نيست.").arg(QDir::toNativeSeparators(directory)));
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("پوشه «%1» ساخته نشد.").arg(QDir::toNativeSeparators(directory)));
    DemoOptions options;
    options.directory = info.absoluteFilePath();
    options.students = students;
    options.photos = static_cast<int>(photos.value_or(0));
    options.seed = seed;
    options.replace = replace;
    generateDemo(options, created);
    return 0;
}

} // namespace sabt::cli
