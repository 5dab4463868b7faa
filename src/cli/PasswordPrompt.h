#pragma once

#include <QString>

namespace sabt::cli {

// Shows prompt on stderr and reads one line from the terminal without echo.
// Throws sabt::Error when the standard input is not a terminal.
QString readPasswordFromTerminal(const QString &prompt);

} // namespace sabt::cli
