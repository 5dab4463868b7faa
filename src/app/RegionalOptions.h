#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QProcess;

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

// A command run on a file written for it alone: started at once, without
// waiting for it; the file is removed as soon as the command has ended or
// could not start (with the application's event loop running). When the
// object goes first, it waits for the command up to ten seconds, then
// removes the file.
class CommandOnFile {
public:
    // process: program and arguments set, not started.
    CommandOnFile(QString file, std::unique_ptr<QProcess> process);
    ~CommandOnFile();
    CommandOnFile(const CommandOnFile &) = delete;
    CommandOnFile &operator=(const CommandOnFile &) = delete;

private:
    QString m_file;
    std::unique_ptr<QProcess> m_process;
};

// Start-up, once the application object exists. On Windows: writes the
// options file in the user's own temporary folder (throws sabt::Error when it
// cannot) and starts the regional-settings command on it without waiting;
// whether it starts is not reported. Keep what it returns until the program
// ends: the file goes when the command has ended. On other systems it writes
// nothing and returns null: the program's own locale is set instead.
std::unique_ptr<CommandOnFile> applyPersianUserLocale();

} // namespace sabt
