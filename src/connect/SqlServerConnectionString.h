#pragma once

#include "ConnectionSettings.h"

#include <QString>

namespace sabt {

// The ODBC connection string for a SQL Server connection: the driver (the
// settings' or the platform's default: FreeTDS on Linux), the server (".\NAME"
// and "(local)" mean this machine), the port (without one, a host alone is
// the default instance on 1433, and HOST\INSTANCE is looked up by the
// driver in that host's SQL Server Browser), the database, integrated
// authentication or an SQL Server login, and for FreeTDS ClientCharset=UTF-8
// and TDS_Version=7.4. Every value is escaped.
QString sqlServerConnectionString(const ConnectionSettings &settings);

} // namespace sabt
