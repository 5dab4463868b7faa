#pragma once

#include "db/Error.h"

#include <QString>
#include <QStringList>

namespace sabt {

// What "sabt gui" was asked to do: "gui [DB] [--screenshot FILE [--tab N]]".
struct LaunchOptions {
    // A wrong command line; the program exits with status 2.
    class UsageError : public Error {
    public:
        using Error::Error;
    };

    QStringList databaseArguments; // DB: "--db FILE" or "-S SERVER -d DATABASE [-U USER]"
    QString screenshot;            // save the client area there as PNG and exit
    int tab = 1;                   // the tab in front for the screenshot, 1 to 4

    // The arguments after "gui" (nothing for a bare "sabt").
    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace sabt
