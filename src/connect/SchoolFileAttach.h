#pragma once

#include "db/Connection.h"

#include <QString>

namespace sabt {

// Whether a school database file is opened for reading and writing, or only
// for reading (a command that only reads; a read-only file in a read-only
// folder then opens too).
enum class FileAccess { ReadWrite, ReadOnly };

// The file at path as an SQLite URI for ATTACH: every character that means
// something in a URI is escaped, and the mode says whether the file may be
// written; neither mode creates a file.
QString sqliteFileUri(const QString &path, FileAccess access);

// Attaches the SQLite school database file at path to an open SQLite
// connection (an in-memory main database, through the C API or through ODBC)
// as "dbo", so that "dbo.Students" and a bare "Students" both name the
// school's table, and turns on foreign keys for the connection. The file is
// left as it is: no persistent setting (journal mode, page size) is changed,
// and a file that does not exist is never created. Throws sabt::Error naming
// the file when it is empty or not a SQLite database (and leaves it
// unchanged), or when the driver refuses it.
void attachSchoolFile(
    db::Connection &connection, const QString &path, FileAccess access = FileAccess::ReadWrite);

} // namespace sabt
