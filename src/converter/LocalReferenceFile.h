#pragma once

#include "db/SqliteConnection.h"

#include <QString>
#include <memory>

namespace sabt {

// The local reference file: a SQLite database named "prikelvarodb.abs" that
// holds the reference tables copied from school databases, to be restored
// into others. No password, no index.
class LocalReferenceFile {
public:
    static QString fileName() { return QStringLiteral("prikelvarodb.abs"); }

    // Where the window keeps it: in the program's folder, or, when that folder
    // cannot be written, in the user's data folder (the change log's folder).
    // A program installed under /usr never writes beside itself, even when
    // run by root: the package owns that folder.
    static QString defaultPath();
    static QString defaultPathFor(const QString &programFolder);

    // Opens the file at path, creating it (and its folder) when it is
    // missing. A file that cannot be created throws sabt::Error saying so;
    // one that exists but cannot be opened or is no SQLite database throws
    // "Cannot open "PATH" database file" with the full path.
    static std::unique_ptr<db::SqliteConnection> open(const QString &path);
};

} // namespace sabt
