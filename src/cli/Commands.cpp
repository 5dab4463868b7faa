#include "Command.h"

namespace sabt::cli {

// A command is a handler in a file of its own, declared here and listed below.
int demoCommand(const QStringList &args);
int infoCommand(const QStringList &args);
int logCommand(const QStringList &args);
int schemaCommand(const QStringList &args);
int studentShowCommand(const QStringList &args);

const std::vector<Command> &commands()
{
    using L = QLatin1StringView;
    static const std::vector<Command> table = {
        { L("demo"), demoCommand, L("DIR [--students N] [--photos N] [--seed S]"),
            L("creates demo school databases in DIR") },
        { L("info"), infoCommand, L("DB [--json]"),
            L("school kind, code and name, current year and period") },
        { L("schema"), schemaCommand, L("--family niro|rahnamaee|tosifi|companion [--sqlite]"),
            L("prints the statements that create a family's tables") },
        { L("student show"), studentShowCommand, L("DB CODE [--json]"),
            L("one student's data and, for Niro schools, the current enrolment") },
        { L("log"), logCommand, L("[--json] [--since DATE]"),
            L("the change log: every change sabt made to a school database") },
    };
    return table;
}

} // namespace sabt::cli
