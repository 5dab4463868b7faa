#include "Console.h"
#include "PhotosCommandRun.h"
#include "db/Error.h"
#include "tools/PhotoExport.h"

namespace sabt::cli {

// sabt photos export DB DIR [--json]
int photosExportCommand(const QStringList &args)
{
    const PhotosCommandRun run = startPhotosCommand(args, FileAccess::ReadOnly);
    const PhotoExportResult result
        = exportPhotos(*run.connection, run.context.madrese, run.folder, stepCounter());
    printPhotosResult(run, result.counts(), result.summary());
    if (!result.error.isEmpty())
        throw Error(result.error);
    return 0;
}

} // namespace sabt::cli
