#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "tools/CourseGroupTransfer.h"

namespace sabt::cli {

// sabt course-groups DB --from-year Y --from-period P [--yes] [--json]
int courseGroupsCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const int fromYear = reader.requiredInt(QStringLiteral("--from-year"));
    const int fromPeriod = reader.requiredInt(QStringLiteral("--from-period"));
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    reader.finish();

    auto connection = openSchoolDatabase(*database.settings);
    WorkingContext context;
    detectContext(*connection, context);
    const CourseGroupPeriods periods { fromYear, fromPeriod, context.timeyear, context.timedore };
    ChangeRecord record;
    runChange(
        *connection, QStringLiteral("course-groups"), periods.inputs(), yes, json,
        [&](ChangeGate &gate, bool preview) {
            record = transferCourseGroups(*connection, context.madrese, periods, gate, preview);
            return record;
        },
        [&] {
            QJsonObject extra = periods.inputs();
            extra.insert(QStringLiteral("added"), qint64(courseGroupsAdded(record)));
            return extra;
        },
        TableCounts::Written);
    return 0;
}

} // namespace sabt::cli
