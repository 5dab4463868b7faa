#pragma once

#include "DatabaseError.h"
#include "OdbcApi.h"

#include <optional>

namespace sabt::db::odbc {

// Every diagnostic record of the handle, one message a line, with the
// SQLSTATE that tells the failure: a refused login or no server before the
// link failure FreeTDS reports with them, a timeout before the link it then
// drops; among equals, the first.
DatabaseError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws the handle's diagnostics.
[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle);

// Throws the failure kept for later, if there is one, and forgets it.
void throwKept(std::optional<DatabaseError> &kept);

} // namespace sabt::db::odbc
