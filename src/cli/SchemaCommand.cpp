#include "ArgumentReader.h"
#include "Console.h"
#include "UsageError.h"
#include "db/Error.h"
#include "schooldb/Schema.h"

namespace sabt::cli {

// sabt schema --family niro|rahnamaee|tosifi|companion [--sqlite]
int schemaCommand(const QStringList &args)
{
    ArgumentReader reader(args);
    const std::optional<QString> name = reader.option(QStringLiteral("--family"));
    const bool sqlite = reader.flag(QStringLiteral("--sqlite"));
    reader.finish();
    if (!name)
        throw UsageError(QStringLiteral("missing --family"));

    Family family;
    try {
        family = familyFromName(*name);
    } catch (const Error &e) {
        throw UsageError(e.message());
    }
    printOut(schemaScript(family, Dialect(sqlite ? Dialect::Kind::Sqlite : Dialect::Kind::SqlServer)));
    return 0;
}

} // namespace sabt::cli
