#include "Console.h"
#include "PhotosCommandRun.h"
#include "changelog/LoggedChange.h"
#include "db/Error.h"
#include "tools/PhotoImport.h"

namespace sabt::cli {

// sabt photos import DB DIR [--json]
int photosImportCommand(const QStringList &args)
{
    const PhotosCommandRun run = startPhotosCommand(args);
    PhotoImportResult result;
    const LoggedChange done = runLoggedChange(*run.connection, QStringLiteral("photos-import"),
        { { QStringLiteral("folder"), run.folder } }, false, [&](ChangeGate &gate) {
            result = importPhotos(*run.connection, run.context.madrese, run.folder, gate, stepCounter());
            return result.record;
        });
    if (done.logProblem)
        printError(QStringLiteral("گزارش تغییرات نوشته نشد: %1").arg(*done.logProblem));
    printPhotosResult(run, result.counts(), result.summary());
    if (!result.error.isEmpty())
        throw Error(result.error);
    return 0;
}

} // namespace sabt::cli
