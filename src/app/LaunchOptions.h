#pragma once

#include "connect/ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sabt {

// What "sabt gui" was asked to do: "gui [FILE | DB] [--screenshot DIR]", DB
// being "--db FILE" or "-S SERVER -d DATABASE [-U USER]", a FILE alone the
// same as "--db FILE"; or "gui --help".
struct LaunchOptions {
    std::optional<ConnectionSettings> database; // connect at once, without the dialog
    QString screenshotFolder; // save each tab there as PNG and exit
    bool help = false; // print the usage and exit, with no window

    static constexpr const char *usage = "sabt gui [FILE | DB] [--screenshot DIR]";

    // The arguments after "gui" (nothing for a bare "sabt"), read as every
    // command reads its own. Throws cli::UsageError for arguments it cannot
    // take.
    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace sabt
