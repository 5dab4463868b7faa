#pragma once

#include "connect/SchoolConnection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace sabt::test {

// The ways a test opens a SQLite school database file:
//  "sqlite"       the program's own SQLite provider (SQLite's C API);
//  "odbc-sqlite"  the same file through the ODBC layer and the SQLite ODBC
//                 driver, so the ODBC code runs the very same statements.
QStringList schoolProviders();

// Opens the school database file at path the given way.
std::unique_ptr<SchoolConnection> openSchoolFile(const QString &provider, const QString &path);

// Adds the column "provider" to the current _data table and one row per way,
// named for the way.
void addSchoolProviderRows();

} // namespace sabt::test
