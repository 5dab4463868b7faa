#pragma once

#include "changelog/ChangeRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace sabt {
class SchoolConnection;
}

// The statements of the removals, table by table: each table's rows are read,
// every column, into the record and then deleted by the same condition.
namespace sabt::removal {

// How the statements of a removal name its values. On SQL Server the removal
// is one batch that declares them once (@code, @year, @dore) and keeps the
// period keys in the table variable @keys; elsewhere each statement binds
// its own, the keys as a list.
struct Terms {
    bool batch;

    QString code() const { return batch ? QStringLiteral("@code") : QStringLiteral("?"); }
    QString year() const { return batch ? QStringLiteral("@year") : QStringLiteral("?"); }
    QString period() const { return batch ? QStringLiteral("@dore") : QStringLiteral("?"); }
    QString keys(std::size_t count) const
    {
        if (batch)
            return QStringLiteral("(select syd from @keys)");
        QStringList marks;
        for (std::size_t i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
};

// One table's part of a removal: the rows where condition holds.
struct Step {
    QString table; // as the record names it
    QString target; // as the statements name it
    QString condition;
    std::vector<std::int64_t> values; // what its "?" take, in order (a batch declares them)
};

// Runs the steps statement by statement (SQLite).
void runOneByOne(SchoolConnection &connection, const std::vector<Step> &steps, ChangeRecord &record);

// Runs the steps as one SQL Server batch, one round trip. declarations
// ("@code bigint = ?, ...") take values in order. When keysQuery is given,
// the period keys it selects go into @keys before any delete, and the keyed
// steps run only when there is a key; then the other steps. Each step reads
// its rows under locks held to the end of the transaction, so its delete
// removes exactly the rows read.
void runServerBatch(SchoolConnection &connection, const QString &declarations,
    const std::vector<std::int64_t> &values, const QString &keysQuery, const std::vector<Step> &keyed,
    const std::vector<Step> &steps, ChangeRecord &record);

} // namespace sabt::removal
