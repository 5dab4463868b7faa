#pragma once

#include <QByteArray>
#include <QString>

namespace sabt {

// The regional options file that switches the Windows user locale to
// Persian (Iran): two ASCII lines joined by CR LF, nothing after the second.
QByteArray regionalOptionsContent();

// Creates a new file "regopts-XXXXXX.txt" in folder, under a name no other
// file has (so a file another user left there is neither opened nor in the
// way), with that content, and returns its path. Throws sabt::Error with the
// system's message when it cannot.
QString writeRegionalOptions(const QString &folder);

// The command that applies the file with the regional-settings applet:
// optionsFile is the file's path as Windows writes it (native separators);
// setupFolder is the folder whose I386 subfolder holds the Windows setup
// files. Each path is quoted; a path holding a double quote cannot be, and
// gives an empty command.
QString regionalSettingsCommand(const QString &optionsFile, const QString &setupFolder);

// Start-up. On Windows: writes the options file in the user's own temporary
// folder (throws sabt::Error when it cannot) and starts the regional-settings
// command without waiting for it; whether it starts is not reported. On other
// systems it writes nothing: the program's own locale is set instead.
void applyPersianUserLocale();

} // namespace sabt
