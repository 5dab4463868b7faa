#include "PhotosCommandRun.h"

#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"

#include <QDir>
#include <QJsonDocument>

namespace sabt::cli {

PhotosCommandRun startPhotosCommand(const QStringList &args, FileAccess access)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    PhotosCommandRun run;
    run.json = reader.flag(QStringLiteral("--json"));
    run.folder = QDir(reader.positional(QStringLiteral("DIR"))).absolutePath();
    reader.finish();
    run.connection = openSchoolDatabase(*database.settings, access);
    detectContext(*run.connection, run.context);
    return run;
}

void printPhotosResult(const PhotosCommandRun &run, const QJsonObject &counts, const QString &summary,
    const QStringList &details)
{
    if (run.json) {
        printOut(QString::fromUtf8(QJsonDocument(counts).toJson(QJsonDocument::Compact)));
        return;
    }
    for (const QString &line : details)
        printOut(line);
    printOut(summary);
}

} // namespace sabt::cli
