#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "corrections/StudentRemoval.h"

namespace sabt::cli {

// sabt remove-student DB CODE [--secondary] [--pre-university] [--personal] [--yes] [--json]
int removeStudentCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    RemovalChoice choice;
    choice.secondary = reader.flag(QStringLiteral("--secondary"));
    choice.preUniversity = reader.flag(QStringLiteral("--pre-university"));
    choice.personal = reader.flag(QStringLiteral("--personal"));
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString typed = reader.positional(QStringLiteral("CODE"));
    reader.finish();
    const StudentCode code = StudentCode::fromText(typed);

    auto connection = openSchoolDatabase(*database.settings);
    WorkingContext context;
    detectContext(*connection, context);
    const ChangeRecord start = studentRemovalRecord(context.madrese, code, choice);
    runChange(*connection, start.operation, start.inputs, yes, json, [&](ChangeGate &gate, bool preview) {
        return removeStudent(*connection, context.madrese, code, choice, gate, preview);
    });
    return 0;
}

} // namespace sabt::cli
