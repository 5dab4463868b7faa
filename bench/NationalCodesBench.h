#pragma once

#include "changelog/ChangeLog.h"
#include "corrections/NationalCodeConversion.h"

#include <cstdint>

namespace sabt {
class SchoolConnection;
}

// What the national-code benchmark's parts share.
namespace bench {

constexpr int kRuns = 3;

// The conversion as the window and the command line run it: through the
// change log, its journal written before each batch commits.
sabt::ConversionResult convertLogged(sabt::SchoolConnection &connection, const sabt::WorkingContext &context,
    sabt::ChangeLog &log, bool preview = false, std::int64_t *entry = nullptr);

// The conversion on the test server against a set-based T-SQL script, when
// SABT_TEST_MSSQL is set.
void benchServer();

} // namespace bench
