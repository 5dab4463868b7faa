#pragma once

#include "ConnectionSettings.h"
#include "db/Connection.h"

#include <memory>

namespace sabt {

// How long the new connection's statements may take.
enum class FirstQueries {
    // The settings' query timeout.
    QueryTimeout,
    // What is left of the login timeout: one timeout then covers the lookup,
    // the login and the statements (the database list).
    WithinLoginTimeout,
};

// The one way from settings to an open SQL Server connection, for the
// window, the command line and "gui -S" alike: the settings' driver and
// connection string (sqlServerConnectionString()) and their login timeout.
// With FreeTDS, a named instance is looked up in its machine's SQL Server
// Browser (withInstancePort()); the lookup and the login share the login
// timeout. Throws sabt::Error with the driver's message when the server
// cannot be reached, or when the instance's port is not told in time.
std::unique_ptr<db::Connection> openSqlServer(
    const ConnectionSettings &settings, FirstQueries firstQueries = FirstQueries::QueryTimeout);

} // namespace sabt
