#pragma once

#include "connect/ConnectionSettings.h"
#include "connect/SchoolConnection.h"

#include <memory>

namespace sabt::cli {

// Opens the school database the settings name. A SQLite file must exist and
// be a file; an SQL Server login gets its password from askPassword() first.
// Throws sabt::Error.
std::unique_ptr<SchoolConnection> openSchoolDatabase(ConnectionSettings settings);

} // namespace sabt::cli
