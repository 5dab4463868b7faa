#pragma once

#include "ConnectionSettings.h"
#include "db/Connection.h"

#include <memory>

namespace sabt {

// The one way from settings to an open SQL Server connection, for the
// window, the command line and "gui -S" alike: the settings' driver and
// connection string (sqlServerConnectionString()), their login timeout and
// their query timeout for every statement. With FreeTDS, a named instance
// without a port is looked up in its machine's SQL Server Browser within the
// login timeout. Throws sabt::Error with the driver's message when the server
// cannot be reached, or when the instance's port is not told in time.
std::unique_ptr<db::Connection> openSqlServer(const ConnectionSettings &settings);

} // namespace sabt
