#include "Cli.h"

#include "Command.h"
#include "Console.h"
#include "ProgramVersion.h"
#include "UsageError.h"

#include <QCoreApplication>

namespace sabt::cli {

namespace {

// The command whose name words begin args, the longest first.
const Command *findCommand(const QStringList &args, qsizetype &words)
{
    const Command *found = nullptr;
    words = 0;
    for (const Command &command : commands()) {
        const QStringList name = QString(command.name).split(QLatin1Char(' '));
        if (name.size() <= words || args.size() < name.size())
            continue;
        if (args.mid(0, name.size()) == name) {
            found = &command;
            words = name.size();
        }
    }
    return found;
}

QString usageLine(const Command &command)
{
    return QStringLiteral("usage: sabt %1 %2").arg(command.name, command.usage);
}

QString usage()
{
    QStringList lines = { QStringLiteral("usage: sabt [gui [FILE | DB] [--screenshot DIR]]"),
        QStringLiteral("       sabt COMMAND ..."), QStringLiteral("       sabt COMMAND --help"),
        QStringLiteral("       sabt --help | --version"), QString(), QStringLiteral("commands:") };
    for (const Command &command : commands())
        lines << QStringLiteral("  %1 %2").arg(command.name, command.usage)
              << QStringLiteral("      %1").arg(command.summary);
    lines << QString()
          << QStringLiteral("DB: --db FILE (SQLite) or -S SERVER[,PORT] -d DATABASE [-U USER] (SQL Server;")
          << QStringLiteral("    the password from SABT_PASSWORD or asked on the terminal)");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1
        && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")
            || args[0] == QLatin1String("help"))) {
        printOut(usage());
        return 0;
    }
    if (args.size() == 1 && args[0] == QLatin1String("--version")) {
        printOut(QStringLiteral("sabt ") + programVersion());
        return 0;
    }
    qsizetype words = 0;
    const Command *command = findCommand(args, words);
    if (!command) {
        if (!args.isEmpty())
            printError(QStringLiteral("sabt: unknown command '%1'").arg(args[0]));
        printError(usage());
        return 2;
    }
    const QStringList rest = args.mid(words);
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        printOut(usageLine(*command));
        printOut(QStringLiteral("  %1").arg(command->summary));
        return 0;
    }
    try {
        return command->run(rest);
    } catch (const UsageError &e) {
        printError(QStringLiteral("sabt %1: %2").arg(command->name, e.message()));
        printError(usageLine(*command));
        return 2;
    } catch (const std::exception &e) {
        printError(e);
        return 1;
    }
}

} // namespace sabt::cli
