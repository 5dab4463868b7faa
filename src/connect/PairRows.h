#pragma once

#include <QString>
#include <QVariant>
#include <cstddef>
#include <utility>
#include <vector>

namespace sabt {

class SchoolConnection;

// At most this many rows go into one statement of insertPairRows(): a
// server reads a long list of values slowly, and SQL Server takes at most
// 2,100 values in one statement.
constexpr std::size_t pairRowsPerStatement = 100;

// Adds rows of two values to table (a temporary table of pairs of codes)
// as the columns first and second, every value bound, in statements of at
// most pairRowsPerStatement rows.
void insertPairRows(SchoolConnection &connection, const QString &table, const QString &first,
    const QString &second, const std::vector<std::pair<QVariant, QVariant>> &rows);

} // namespace sabt
