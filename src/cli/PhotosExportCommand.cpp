#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "db/Error.h"
#include "tools/PhotoExport.h"

#include <QDir>
#include <QJsonDocument>

namespace sabt::cli {

// sabt photos export DB DIR [--json]
int photosExportCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString folder = QDir(reader.positional(QStringLiteral("DIR"))).absolutePath();
    reader.finish();

    auto connection = openSchoolDatabase(*database.settings);
    WorkingContext context;
    detectContext(*connection, context);

    const auto progress = stepCounter();
    const PhotoExportResult result = exportPhotos(*connection, context.madrese, folder, progress);
    if (json)
        printOut(QString::fromUtf8(QJsonDocument(result.counts()).toJson(QJsonDocument::Compact)));
    else
        printOut(result.summary());
    if (!result.error.isEmpty())
        throw Error(result.error);
    return 0;
}

} // namespace sabt::cli
