#pragma once

#include "connect/SchoolConnection.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace sabt::test {

// The ways a test opens a school database:
//  "sqlite"       a SQLite file, by the program's own SQLite provider
//                 (SQLite's C API);
//  "odbc-sqlite"  the same file through the ODBC layer and the SQLite ODBC
//                 driver, so the ODBC code runs the very same statements
//                 (not under Wine, whose driver is the Linux one);
//  "mssql"        a database on the test server (SABT_TEST_MSSQL), only when
//                 one is set.
// TestDatabase makes a school database on any of them.
QStringList schoolProviders();
// The first two alone: for tests of SQLite files themselves.
QStringList fileProviders();

// Opens the school database file at path the given way.
std::unique_ptr<SchoolConnection> openSchoolFile(const QString &provider, const QString &path);

// Adds the column "provider" to the current _data table and one row per way,
// named for the way.
void addSchoolProviderRows();
void addFileProviderRows();

} // namespace sabt::test
