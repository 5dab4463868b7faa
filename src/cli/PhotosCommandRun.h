#pragma once

#include "connect/SchoolConnection.h"
#include "connect/SchoolFileAttach.h"
#include "schooldb/WorkingContext.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace sabt::cli {

// What sabt photos import and sabt photos export both take: DB DIR [--json].
// The school database is open and its kind detected; the folder is absolute.
struct PhotosCommandRun {
    std::unique_ptr<SchoolConnection> connection;
    WorkingContext context;
    QString folder;
    bool json = false;
};

// Reads the arguments and opens the database (read-only for a command that
// only reads it). Throws UsageError or sabt::Error.
PhotosCommandRun startPhotosCommand(const QStringList &args, FileAccess access);

// Prints a run's result: its counts as one JSON object with --json, else the
// lines of details (a file and what became of it) and the one-line summary.
void printPhotosResult(const PhotosCommandRun &run, const QJsonObject &counts, const QString &summary,
    const QStringList &details = {});

} // namespace sabt::cli
