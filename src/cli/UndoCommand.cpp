#include "ArgumentReader.h"
#include "ChangeOutput.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "UsageError.h"
#include "connect/SchoolFolder.h"
#include "schooldb/InputText.h"
#include "undo/ChangeUndo.h"

#include <QDir>

namespace sabt::cli {

namespace {

bool namesDatabase(const QStringList &args)
{
    for (const QString &arg : args) {
        if (arg == QLatin1StringView("-S") || arg == QLatin1StringView("-d")
            || arg == QLatin1StringView("--db") || arg.startsWith(QLatin1StringView("--db=")))
            return true;
    }
    return false;
}

// The database the entry was changed on, as arguments name it: its SQLite
// file (the log keeps the file's folder and its name without extension),
// or its server and database, with the login the user gave.
DatabaseArguments entryDatabase(const JournalEntry &entry, const std::optional<QString> &user)
{
    QStringList args;
    if (QDir::isAbsolutePath(QDir::fromNativeSeparators(entry.server)))
        args << QStringLiteral("--db") << SchoolFolder(entry.server).findFile(entry.database);
    else
        args << QStringLiteral("-S") << entry.server << QStringLiteral("-d") << entry.database;
    if (user)
        args << QStringLiteral("-U") << *user;
    return parseDatabaseArguments(args);
}

} // namespace

// sabt undo ID [DB] [-U USER] [--yes] [--json]
int undoCommand(const QStringList &args)
{
    DatabaseArguments database;
    std::optional<QString> user;
    if (namesDatabase(args)) {
        database = parseDatabaseArguments(args);
    } else {
        ArgumentReader login(args);
        user = login.option(QStringLiteral("-U"));
        database.remaining = login.remaining();
    }
    ArgumentReader reader(database.remaining);
    const bool yes = reader.flag(QStringLiteral("--yes"));
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString typed = reader.positional(QStringLiteral("ID"));
    reader.finish();
    bool ok = false;
    const std::int64_t id = toAsciiDigits(typed).toLongLong(&ok);
    if (!ok || id <= 0)
        throw UsageError(QStringLiteral("ID is the number sabt log gives a change, not '%1'").arg(typed));

    ChangeLog &log = ChangeLog::instance();
    if (!database.settings)
        database.settings = entryDatabase(findChange(log.entries(), id), user).settings;
    auto connection = openSchoolDatabase(*database.settings, FileAccess::ReadWrite);
    runChange(
        *connection, undoOperation(), undoInputs(id), yes, json,
        [&](ChangeGate &gate, bool preview) { return undoChange(*connection, id, gate, preview, log); },
        [id] { return undoInputs(id); }, TableCounts::All);
    return 0;
}

} // namespace sabt::cli
