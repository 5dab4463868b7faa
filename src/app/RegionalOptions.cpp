#include "RegionalOptions.h"

#include "db/Error.h"

#include <QDir>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

namespace sabt {

namespace {

const QLatin1StringView kProgram("rundll32.exe");

#ifdef Q_OS_WIN
void startRegionalSettings(const QString &optionsFile)
{
    const QString systemRoot
        = QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")));
    const QString command = regionalSettingsCommand(QDir::toNativeSeparators(optionsFile), systemRoot);
    if (command.isEmpty())
        return;
    // rundll32 reads its own command line: the arguments go to it as written,
    // not re-quoted, and the program is taken from the system folder rather
    // than looked up along the search path.
    QProcess process;
    process.setProgram(systemRoot + QStringLiteral("\\System32\\") + kProgram);
    process.setNativeArguments(command.mid(kProgram.size() + 1));
    process.startDetached();
}
#endif

} // namespace

QByteArray regionalOptionsContent()
{
    return QByteArrayLiteral("[RegionalSettings]\r\nUserLocale=00000429");
}

QString writeRegionalOptions(const QString &folder)
{
    // The applet reads the file after the program has gone on: it stays.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("regopts-XXXXXX.txt")));
    file.setAutoRemove(false);
    const QByteArray content = regionalOptionsContent();
    if (!file.open() || file.write(content) != content.size() || !file.flush()) {
        const QString why = file.errorString();
        file.remove();
        throw Error(QStringLiteral("%1: %2").arg(
            QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("regopts-XXXXXX.txt"))), why));
    }
    return file.fileName();
}

QString regionalSettingsCommand(const QString &optionsFile, const QString &setupFolder)
{
    if (optionsFile.contains(QLatin1Char('"')) || setupFolder.contains(QLatin1Char('"')))
        return {};
    return kProgram + QStringLiteral(" shell32,Control_RunDLL intl.cpl,,/f:\"") + optionsFile
        + QStringLiteral("\" /s:\"") + setupFolder + QStringLiteral("\\I386\"");
}

void applyPersianUserLocale()
{
#ifdef Q_OS_WIN
    startRegionalSettings(writeRegionalOptions(QDir::tempPath()));
#endif
}

} // namespace sabt
