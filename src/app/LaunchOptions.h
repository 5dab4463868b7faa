#pragma once

#include "connect/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sabt {

// What "sabt gui" was asked to do: "gui [DB] [--screenshot FILE [--tab N]]",
// DB being "--db FILE" or "-S SERVER -d DATABASE [-U USER]".
struct LaunchOptions {
    std::optional<ConnectionSettings> database; // connect at once, without the dialog
    QString screenshot; // save the client area there as PNG and exit
    int tab = 1; // the tab in front for the screenshot, 1 to tabCount

    static constexpr int tabCount = 4;
    static constexpr const char *usage = "sabt gui [DB] [--screenshot FILE [--tab N]]";

    // The arguments after "gui" (nothing for a bare "sabt"), read as every
    // command reads its own. Throws cli::UsageError for arguments it cannot
    // take.
    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace sabt
