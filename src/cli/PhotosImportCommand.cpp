#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "changelog/LoggedChange.h"
#include "connect/ContextDetection.h"
#include "db/Error.h"
#include "tools/PhotoImport.h"

#include <QDir>
#include <QJsonDocument>

namespace sabt::cli {

// sabt photos import DB DIR [--json]
int photosImportCommand(const QStringList &args)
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
    PhotoImportResult result;
    const LoggedChange done = runLoggedChange(*connection, QStringLiteral("photos-import"),
        { { QStringLiteral("folder"), folder } }, false, [&] {
            result = importPhotos(*connection, context.madrese, folder, progress);
            return result.record;
        });
    if (done.logProblem)
        printError(QStringLiteral("گزارش تغییرات نوشته نشد: %1").arg(*done.logProblem));
    if (json)
        printOut(QString::fromUtf8(QJsonDocument(result.counts()).toJson(QJsonDocument::Compact)));
    else
        printOut(result.summary());
    if (!result.error.isEmpty())
        throw Error(result.error);
    return 0;
}

} // namespace sabt::cli
