#pragma once

#include "changelog/ChangeLog.h"
#include "corrections/NationalCodeConversion.h"

#include <QString>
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

// The reference scripts' statements over every table with a student code:
// the rows whose correct code is taken already deleted, the others moved, by
// the table of pairs (i incorrect, c correct) named pairs.
QString mergeStatements(sabt::SchoolConnection &connection, const QString &pairs);

// The conversion on the test server against a set-based T-SQL script, when
// SABT_TEST_MSSQL is set.
void benchServer();

} // namespace bench
