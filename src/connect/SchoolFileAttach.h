#pragma once

#include "db/Connection.h"

#include <QString>

namespace sabt {

// Attaches the SQLite school database file at path to an open SQLite
// connection (an in-memory main database, through the C API or through ODBC)
// as "dbo", so that "dbo.Students" and a bare "Students" both name the
// school's table. Turns on WAL for the file and foreign keys for the
// connection. Throws sabt::Error when the file is not a SQLite database or the
// driver refuses it.
void attachSchoolFile(db::Connection &connection, const QString &path);

} // namespace sabt
