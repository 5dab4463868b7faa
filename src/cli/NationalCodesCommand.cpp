#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "corrections/NationalCodeConversion.h"
#include "db/Error.h"

namespace sabt::cli {

// sabt national-codes DB [--yes] [--json]
int nationalCodesCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    reader.finish();

    auto connection = openSchoolDatabase(*database.settings);
    WorkingContext context;
    detectContext(*connection, context);

    const auto progress = stepCounter();
    ConversionResult result;
    const QJsonObject inputs { { QStringLiteral("year"), context.timeyear },
        { QStringLiteral("period"), context.timedore } };
    runChange(
        *connection, QStringLiteral("national-codes"), inputs, yes, json,
        [&](ChangeGate &gate, bool preview) {
            result = convertToNationalCodes(*connection, context, gate, progress, preview);
            result.record.error = result.error;
            return result.record;
        },
        [&] {
            QJsonObject extra = inputs;
            extra.insert(QStringLiteral("students"), result.total);
            extra.insert(QStringLiteral("converted"), result.converted);
            return extra;
        });
    if (!result.error.isEmpty())
        throw Error(result.error);
    return 0;
}

} // namespace sabt::cli
