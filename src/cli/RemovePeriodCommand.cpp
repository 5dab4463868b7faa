#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "corrections/StudentRemoval.h"

namespace sabt::cli {

// sabt remove-period DB CODE --year Y --period P [--yes] [--json]
int removePeriodCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const int year = reader.requiredInt(QStringLiteral("--year"));
    const int period = reader.requiredInt(QStringLiteral("--period"));
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString typed = reader.positional(QStringLiteral("CODE"));
    reader.finish();
    const StudentCode code = StudentCode::fromText(typed);

    auto connection = openSchoolDatabase(*database.settings);
    const ChangeRecord start = periodRemovalRecord(code, year, period);
    runChange(*connection, start.operation, start.inputs, yes, json, [&](ChangeGate &gate, bool preview) {
        return removePeriod(*connection, code, year, period, gate, preview);
    });
    return 0;
}

} // namespace sabt::cli
