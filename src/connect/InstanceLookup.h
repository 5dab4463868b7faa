#pragma once

#include "ConnectionSettings.h"
#include "ServerBrowser.h"

namespace sabt {

// A named instance ("HOST\INSTANCE") as the FreeTDS driver can reach it within
// a timeout. FreeTDS asks the SQL Server Browser for the instance's port
// itself, sixteen times a second apart whatever the login timeout, and asks
// even when a port is given beside the instance. So for FreeTDS the program
// asks the browser of that host itself, within timeoutMs, and the driver gets
// the host and the port alone; a port the user gave is taken as it is.
// Settings for other drivers, or without an instance, are returned unchanged.
// Throws sabt::Error when the host cannot be found or its browser gives no
// port in time.
ConnectionSettings withInstancePort(
    const ConnectionSettings &settings, int timeoutMs, quint16 browserPort = ServerBrowser::DefaultPort);

} // namespace sabt
