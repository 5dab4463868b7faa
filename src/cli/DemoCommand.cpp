#include "ArgumentReader.h"
#include "Console.h"
#include "db/Error.h"
#include "schooldb/DemoGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace sabt::cli {

// sabt demo DIR [--students N] [--photos N] [--seed S]; DIR is created when
// it does not exist yet.
int demoCommand(const QStringList &args)
{
    ArgumentReader reader(args);
    DemoOptions options;
    constexpr qint64 most = 10'000'000;
    options.students
        = static_cast<int>(reader.number(QStringLiteral("--students"), 0, most).value_or(options.students));
    options.photos
        = static_cast<int>(reader.number(QStringLiteral("--photos"), 0, most).value_or(options.photos));
    options.seed = static_cast<std::uint64_t>(
        reader.number(QStringLiteral("--seed"), 0, std::numeric_limits<qint64>::max())
            .value_or(qint64(options.seed)));
    const QString directory = reader.positional(QStringLiteral("DIR"));
    reader.finish();

    const QFileInfo info(directory);
    if (info.exists() && !info.isDir())
        throw Error(QStringLiteral("«%1» پوشه نيست.").arg(QDir::toNativeSeparators(directory)));
    if (!QDir().mkpath(directory))
        throw Error(QStringLiteral("پوشه «%1» ساخته نشد.").arg(QDir::toNativeSeparators(directory)));
    options.directory = info.absoluteFilePath();
    generateDemo(options, progressReporter());
    return 0;
}

} // namespace sabt::cli
