#pragma once

#include "connect/ConnectionSettings.h"
#include "connect/SchoolConnection.h"
#include "connect/SchoolFileAttach.h"

#include <memory>

namespace sabt::cli {

// Opens the school database the settings name; a command that only reads
// opens a SQLite file read-only. A SQLite file must exist and be a file; an
// SQL Server login gets its password from askPassword() first. Throws
// sabt::Error.
std::unique_ptr<SchoolConnection> openSchoolDatabase(ConnectionSettings settings, FileAccess access);

// Refuses a companion database (kelvaro...) for a command that works on the
// students of a school database, with a sentence that says so.
void refuseCompanion(const SchoolConnection &connection);

} // namespace sabt::cli
