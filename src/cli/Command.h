#pragma once

#include <QLatin1StringView>
#include <QStringList>
#include <vector>

namespace sabt::cli {

// One subcommand of the command line. Its handler gets the arguments after
// the name and returns the exit status; it throws sabt::Error on failure and
// UsageError on arguments it cannot take.
struct Command {
    QLatin1StringView name; // one word, or several ("student show")
    int (*run)(const QStringList &args);
    QLatin1StringView usage; // the arguments after the name
    QLatin1StringView summary;
};

// Every subcommand, in the order the usage lists them.
const std::vector<Command> &commands();

} // namespace sabt::cli
