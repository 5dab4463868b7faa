#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "UsageError.h"
#include "corrections/StudentRemoval.h"

#include <limits>

namespace sabt::cli {

namespace {

// A whole number the removal itself checks for its range.
int requireNumber(ArgumentReader &reader, const QString &name)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    const std::optional<qint64> value = reader.number(name, lowest, highest);
    if (!value)
        throw UsageError(QStringLiteral("missing %1").arg(name));
    return int(*value);
}

} // namespace

// sabt remove-period DB CODE --year Y --period P [--yes] [--json]
int removePeriodCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const int year = requireNumber(reader, QStringLiteral("--year"));
    const int period = requireNumber(reader, QStringLiteral("--period"));
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString typed = reader.positional(QStringLiteral("CODE"));
    reader.finish();
    const StudentCode code = StudentCode::fromText(typed);

    auto connection = openSchoolDatabase(*database.settings);
    const ChangeRecord start = periodRemovalRecord(code, year, period);
    runChange(*connection, start.operation, start.inputs, yes, json,
        [&](bool preview) { return removePeriod(*connection, code, year, period, preview); });
    return 0;
}

} // namespace sabt::cli
