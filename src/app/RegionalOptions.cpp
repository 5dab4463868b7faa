#include "RegionalOptions.h"

#include "db/Error.h"

#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

namespace sabt {

namespace {

const QLatin1StringView kFileName("regopts.txt");
const QLatin1StringView kProgram("rundll32.exe");

#ifdef Q_OS_WIN
// The temporary folder as Windows hands it out: native separators and a
// trailing backslash.
QString windowsTempFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::tempPath());
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

void startRegionalSettings()
{
    const QString systemRoot
        = QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")));
    const QString command = regionalSettingsCommand(windowsTempFolder(), systemRoot);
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
    const QString path = QDir(folder).filePath(kFileName);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(regionalOptionsContent()) < 0 || !file.commit())
        throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return path;
}

QString regionalSettingsCommand(const QString &tempFolder, const QString &setupFolder)
{
    if (tempFolder.contains(QLatin1Char('"')) || setupFolder.contains(QLatin1Char('"')))
        return {};
    return kProgram + QStringLiteral(" shell32,Control_RunDLL intl.cpl,,/f:\"") + tempFolder
        + QStringLiteral("\\regopts.txt\" /s:\"") + setupFolder + QStringLiteral("\\I386\"");
}

void applyPersianUserLocale()
{
    writeRegionalOptions(QDir::tempPath());
#ifdef Q_OS_WIN
    startRegionalSettings();
#endif
}

} // namespace sabt
