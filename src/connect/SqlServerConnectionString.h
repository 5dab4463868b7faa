#pragma once

#include "ConnectionSettings.h"

#include <QString>
#include <QStringList>

namespace sabt {

// The ODBC connection string for a SQL Server connection: the driver (the
// settings' or the platform's default: FreeTDS on Linux, on Windows the first
// of Microsoft's drivers that is installed, see preferredWindowsDriver()),
// the server (".\NAME"
// and "(local)" mean this machine), the port (without one, a host alone is
// the default instance on 1433, and HOST\INSTANCE is looked up by the
// driver in that host's SQL Server Browser), the database, integrated
// authentication or an SQL Server login, and for FreeTDS ClientCharset=UTF-8
// and TDS_Version=7.4. Every value is escaped. Microsoft's driver 18 and
// later encrypt and check the server's certificate by default; SQL Server
// Express on this machine has only the self-signed one it made itself, so for
// this machine ("." or "(local)") the certificate is trusted as it is.
QString sqlServerConnectionString(const ConnectionSettings &settings);

// Whether the settings' driver (or the platform's default) is FreeTDS.
bool usesFreeTds(const ConnectionSettings &settings);

// Of the installed ODBC drivers, Microsoft's newest for SQL Server: "ODBC
// Driver 18 for SQL Server", then 17, then "SQL Server", which every Windows
// has (also when the list does not show it).
QString preferredWindowsDriver(const QStringList &installed);

} // namespace sabt
