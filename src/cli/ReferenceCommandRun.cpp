#include "ReferenceCommandRun.h"

#include "Console.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "converter/LocalReferenceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace sabt::cli {

QString ReferenceCommandRun::shownFile() const
{
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

void ReferenceCommandRun::printJson(const QJsonArray &tables) const
{
    printOut(QString::fromUtf8(QJsonDocument(
        QJsonObject { { QStringLiteral("file"), shownFile() }, { QStringLiteral("tables"), tables } })
                                   .toJson(QJsonDocument::Compact)));
}

ReferenceCommandRun startReferenceCommand(
    const DatabaseArguments &database, ArgumentReader &reader, FileAccess access)
{
    ReferenceCommandRun run;
    run.file = reader.option(QStringLiteral("--file")).value_or(LocalReferenceFile::defaultPath());
    run.json = reader.flag(QStringLiteral("--json"));
    reader.finish();
    run.connection = openSchoolDatabase(*database.settings, access);
    detectContext(*run.connection, run.context);
    if (const auto report = progressReporter()) {
        run.progress = [report](const QString &table, std::int64_t rows) {
            report(QStringLiteral("%1: %2").arg(table).arg(rows));
            return true;
        };
    }
    return run;
}

} // namespace sabt::cli
