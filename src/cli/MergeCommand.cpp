#include "ArgumentReader.h"
#include "ChangeReport.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "corrections/CodeMerge.h"
#include "db/Error.h"
#include "schooldb/StudentCode.h"

namespace sabt::cli {

// sabt merge DB INCORRECT CORRECT [--yes] [--json]
int mergeCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString incorrectText = reader.positional(QStringLiteral("INCORRECT"));
    const QString correctText = reader.positional(QStringLiteral("CORRECT"));
    reader.finish();
    const StudentCode incorrect = StudentCode::fromText(incorrectText);
    const StudentCode correct = StudentCode::fromText(correctText);

    auto connection = openSchoolDatabase(*database.settings);
    ChangeRecord record;
    try {
        record
            = mergeStudentCodes(*connection, StudentCodeTables::read(*connection), incorrect, correct, !yes);
    } catch (const Error &e) {
        record.operation = QStringLiteral("merge");
        record.inputs = { { QStringLiteral("incorrect"), incorrect.text() },
            { QStringLiteral("correct"), correct.text() } };
        record.outcome = ChangeRecord::Outcome::Failed;
        record.error = e.message();
        logChange(record, *database.settings);
        throw;
    }
    logChange(record, *database.settings);
    printChanges(record, json,
        { { QStringLiteral("incorrect"), incorrect.text() }, { QStringLiteral("correct"), correct.text() } });
    return 0;
}

} // namespace sabt::cli
