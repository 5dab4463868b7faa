#pragma once

#include "ArgumentReader.h"
#include "DatabaseArguments.h"
#include "connect/SchoolConnection.h"
#include "connect/SchoolFileAttach.h"
#include "converter/ReferenceCopy.h"
#include "schooldb/WorkingContext.h"

#include <QJsonArray>
#include <QString>
#include <memory>

namespace sabt::cli {

// What sabt reference copy and sabt reference restore both take: DB
// [--file F] [--json]. The school database is open and its kind detected;
// the local file is named but not yet opened.
struct ReferenceCommandRun {
    std::unique_ptr<SchoolConnection> connection;
    WorkingContext context;
    QString file; // --file, or the one the window uses
    bool json = false;
    ReferenceProgress progress; // table and rows on stderr when it is a terminal

    // The local file's full path, as the output shows it.
    QString shownFile() const;
    // Prints {"file": ..., "tables": tables} as one JSON line.
    void printJson(const QJsonArray &tables) const;
};

// Reads --file and --json from reader, finishes it and opens the database
// (read-only for a command that only reads it).
// The command reads its own options from reader first. Throws UsageError or
// sabt::Error.
ReferenceCommandRun startReferenceCommand(
    const DatabaseArguments &database, ArgumentReader &reader, FileAccess access);

} // namespace sabt::cli
