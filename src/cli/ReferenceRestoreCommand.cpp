#include "Console.h"
#include "ReferenceCommandRun.h"
#include "converter/LocalReferenceFile.h"
#include "converter/ReferenceRestore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sabt::cli {

// sabt reference restore DB [--file F] [--json]: the log on stderr, rows
// written and refused per table on stdout; exit status 3 when a row was
// refused.
int referenceRestoreCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const ReferenceCommandRun run = startReferenceCommand(database, reader, FileAccess::ReadWrite);
    auto local = LocalReferenceFile::open(run.file);
    const RestoreResult result
        = restoreReferenceTables(*run.connection, run.context.madrese, *local, run.file, run.progress);

    for (const QString &line : result.log)
        printError(line);
    if (result.logProblem)
        printError(*result.logProblem);
    if (run.json) {
        QJsonArray array;
        for (const RestoredTable &table : result.tables) {
            array.append(QJsonObject { { QStringLiteral("table"), table.destination },
                { QStringLiteral("local"), table.localTable },
                { QStringLiteral("written"), qint64(table.written) },
                { QStringLiteral("refused"), qint64(table.refused) } });
        }
        run.printJson(array);
    } else {
        printOut(QStringLiteral("file: %1").arg(run.shownFile()));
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
