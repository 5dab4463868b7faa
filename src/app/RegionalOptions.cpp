#include "RegionalOptions.h"

#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

namespace sabt {

namespace {

const QLatin1StringView kProgram("rundll32.exe");

// How long the end of the program waits for a command still running.
constexpr int waitAtEndMs = 10000;

#ifdef Q_OS_WIN
std::unique_ptr<CommandOnFile> startRegionalSettings(const QString &optionsFile)
{
    const QString systemRoot
        = QDir::toNativeSeparators(qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows")));
    const QString command = regionalSettingsCommand(QDir::toNativeSeparators(optionsFile), systemRoot);
    if (command.isEmpty()) {
        QFile::remove(optionsFile);
        return nullptr;
    }
    // rundll32 reads its own command line: the arguments go to it as written,
    // not re-quoted, and the program is taken from the system folder rather
    // than looked up along the search path.
    auto process = std::make_unique<QProcess>();
    process->setProgram(systemRoot + QStringLiteral("\\System32\\") + kProgram);
    process->setNativeArguments(command.mid(kProgram.size() + 1));
    return std::make_unique<CommandOnFile>(optionsFile, std::move(process));
}
#endif

} // namespace

CommandOnFile::CommandOnFile(QString file, std::unique_ptr<QProcess> process)
    : m_file(std::move(file))
    , m_process(std::move(process))
{
    QObject::connect(m_process.get(), &QProcess::finished, [this] { QFile::remove(m_file); });
    QObject::connect(m_process.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            QFile::remove(m_file);
    });
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start();
}

CommandOnFile::~CommandOnFile()
{
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(waitAtEndMs);
    m_process->disconnect();
    QFile::remove(m_file);
}

QByteArray regionalOptionsContent()
{
    return QByteArrayLiteral("[RegionalSettings]\r\nUserLocale=00000429");
}

QString writeRegionalOptions(const QString &folder)
{
    const QString pattern = QDir(folder).filePath(QStringLiteral("regopts-XXXXXX.txt"));
    const auto fail = [&pattern](const QString &why) {
        return Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(pattern), why));
    };
    // The applet reads the file after the program has gone on: it stays
    // until the applet has ended (CommandOnFile).
    QTemporaryFile file(pattern);
    file.setAutoRemove(false);
    if (!file.open())
        throw fail(file.errorString());
    const QByteArray content = regionalOptionsContent();
    if (file.write(content) != content.size() || !file.flush()) {
        const QString why = file.errorString();
        file.remove();
        throw fail(why);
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

std::unique_ptr<CommandOnFile> applyPersianUserLocale()
{
#ifdef Q_OS_WIN
    return startRegionalSettings(writeRegionalOptions(QDir::tempPath()));
#else
    return nullptr;
#endif
}

} // namespace sabt
