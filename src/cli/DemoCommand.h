#pragma once

#include "connect/ConnectionSettings.h"
#include "demo/DemoServer.h"

namespace sabt::cli {

// Opens databases on the SQL Server the settings name, with their login (the
// password already asked); the settings' own database is not used.
DemoServerOpener demoServerOpener(const ConnectionSettings &settings);

} // namespace sabt::cli
