#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "corrections/CodeMerge.h"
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
    const QJsonObject inputs { { QStringLiteral("incorrect"), incorrect.text() },
        { QStringLiteral("correct"), correct.text() } };
    runChange(
        *connection, QStringLiteral("merge"), inputs, yes, json,
        [&](ChangeGate &gate, bool preview) {
            return mergeStudentCodes(
                *connection, StudentCodeTables::read(*connection), incorrect, correct, gate, preview);
        },
        [&] { return inputs; });
    return 0;
}

} // namespace sabt::cli
