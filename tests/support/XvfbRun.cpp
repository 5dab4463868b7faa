#include "XvfbRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace sabt::test {

bool onXcb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

XvfbRun runUnderXvfb(const char *testClass, const char *function, int runSeconds)
{
    XvfbRun result;
    const auto skip = [&result](const char *reason) {
        result.skipped = true;
        result.skipReason = QString::fromLatin1(reason);
        return result;
    };
    if (onXcb())
        return skip("already on an X server");
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return skip("xvfb-run is not installed");
    const QString timeout = QStandardPaths::findExecutable(QStringLiteral("timeout"));
    if (timeout.isEmpty())
        return skip("timeout is not installed");

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // timeout ends xvfb-run, its X server and the second run together,
    // should any of them hang.
    run.start(timeout,
        { QStringLiteral("-k"), QStringLiteral("10"), QString::number(runSeconds), xvfbRun,
            QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
            QCoreApplication::applicationFilePath(), QStringLiteral("--class"),
            QString::fromLatin1(testClass), QString::fromLatin1(function) });
    const bool ended = run.waitForFinished((runSeconds + 20) * 1000);
    if (!ended)
        run.kill();
    result.output = run.readAll();
    const QByteArray passLine = QByteArray("PASS   : ") + testClass + "::" + function + "(";
    result.passed = ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0
        && result.output.contains(passLine);
    return result;
}

} // namespace sabt::test
