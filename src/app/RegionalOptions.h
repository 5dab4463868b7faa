#pragma once

#include <QByteArray>
#include <QString>

namespace sabt {

// The regional options file that switches the Windows user locale to
// Persian (Iran): two ASCII lines joined by CR LF, nothing after the second.
QByteArray regionalOptionsContent();

// Creates or overwrites "regopts.txt" in folder with that content and returns
// its path. Throws sabt::Error with the system's message when it cannot.
QString writeRegionalOptions(const QString &folder);

// The command that applies the file with the regional-settings applet:
// tempFolder is the folder holding regopts.txt, written as Windows returns it
// (native separators and a trailing backslash); setupFolder is the folder
// whose I386 subfolder holds the Windows setup files. Each path is quoted;
// a path holding a double quote cannot be, and gives an empty command.
QString regionalSettingsCommand(const QString &tempFolder, const QString &setupFolder);

// Start-up: writes regopts.txt in the user's temporary folder (throws
// sabt::Error when it cannot) and, on Windows, starts the regional-settings
// command without waiting for it; whether it starts is not reported.
void applyPersianUserLocale();

} // namespace sabt
