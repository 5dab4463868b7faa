#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "converter/LocalReferenceFile.h"
#include "converter/ReferenceRestore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sabt::cli {

// sabt reference restore DB [--file F] [--json]: the log on stderr, rows
// written and refused per table on stdout; exit status 3 when a row was
// refused.
int referenceRestoreCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const QString file = reader.option(QStringLiteral("--file")).value_or(LocalReferenceFile::defaultPath());
    const bool json = reader.flag(QStringLiteral("--json"));
    reader.finish();

    auto connection = openSchoolDatabase(*database.settings);
    WorkingContext context;
    detectContext(*connection, context);
    auto local = LocalReferenceFile::open(file);
    ReferenceProgress progress;
    if (const auto report = progressReporter()) {
        progress = [report](const QString &table, std::int64_t rows) {
            report(QStringLiteral("%1: %2").arg(table).arg(rows));
            return true;
        };
    }
    const RestoreResult result = restoreReferenceTables(*connection, context.madrese, *local, file, progress);

    for (const QString &line : result.log)
        printError(line);
    if (result.logProblem)
        printError(*result.logProblem);
    const QString path = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (json) {
        QJsonArray array;
        for (const RestoredTable &table : result.tables) {
            array.append(QJsonObject { { QStringLiteral("table"), table.destination },
                { QStringLiteral("local"), table.localTable }, { QStringLiteral("written"), qint64(table.written) },
                { QStringLiteral("refused"), qint64(table.refused) } });
        }
        printOut(QString::fromUtf8(
            QJsonDocument(QJsonObject { { QStringLiteral("file"), path }, { QStringLiteral("tables"), array } })
                .toJson(QJsonDocument::Compact)));
    } else {
        printOut(QStringLiteral("file: %1").arg(path));
        for (const RestoredTable &table : result.tables) {
            printOut(QStringLiteral("%1 (from %2): %3 written, %4 refused")
                         .arg(table.destination, table.localTable)
                         .arg(table.written)
                         .arg(table.refused));
        }
    }
    return result.allWritten() ? 0 : 3;
}

} // namespace sabt::cli
