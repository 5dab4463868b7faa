#pragma once

#include "changelog/ChangeRecord.h"
#include "connect/ConnectionSettings.h"

#include <functional>

namespace sabt {
class SchoolConnection;
}

namespace sabt::cli {

// Runs a command's change the way every command that deletes or moves rows
// does: without yes, operation(true) runs the change's statements and rolls
// them back; with yes, operation(false) makes the change. The record (or,
// when the operation throws, attempt with the error) goes to the change log
// with the server, the database and the outcome; a log that cannot be
// written is said on stderr and stops nothing. Then the change is printed
// table by table: rows deleted and moved, as text or, with json,
// {"operation":...,"preview":...,"tables":[{"table":...,"deleted":n,"moved":n}]}.
// Rethrows the operation's error after logging it.
void runChange(const ConnectionSettings &settings, const SchoolConnection &connection, ChangeRecord attempt,
    bool yes, bool json, const std::function<ChangeRecord(bool preview)> &operation);

} // namespace sabt::cli
