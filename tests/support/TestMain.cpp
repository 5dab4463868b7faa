// Runs every test class registered in this executable, each in a process of
// its own, so that no Qt Test state (a skipped initTestCase, a crash) carries
// over from one class to the next. "--class NAME" as the first two arguments
// runs that class alone, in this process; the rest of the arguments go to Qt
// Test as usual (test functions, -v2, ...).
#include "TestRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

int runEachInItsOwnProcess(const char *program, const QStringList &qtTestArguments)
{
    int failed = 0;
    for (const auto &test : sabt::test::registeredTests()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(program),
            QStringList { QStringLiteral("--class"), QString::fromLatin1(test.name) } + qtTestArguments);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            std::fprintf(stderr, "FAILED: %s\n", test.name);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Tests never need a display, also when run by hand outside CTest.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::vector<char *> args(argv, argv + argc);
    if (args.size() < 3 || qstrcmp(args[1], "--class") != 0) {
        QCoreApplication app(argc, argv);
        return runEachInItsOwnProcess(argv[0], QCoreApplication::arguments().mid(1));
    }
    const QByteArray only = args[2];
    args.erase(args.begin() + 1, args.begin() + 3);

    // Nothing a test does reaches the user's own data folder: not this
    // process (Qt's test paths), and not the program it starts (its data
    // folder goes to a folder of this run).
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
#ifndef Q_OS_WIN
    // Qt's test paths lie under the home folder, which test processes run
    // side by side would share (one change log for all): each class has a
    // home of its own, the font cache staying where it was.
    if (qEnvironmentVariableIsEmpty("XDG_CACHE_HOME"))
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::homePath() + QStringLiteral("/.cache")));
    qputenv("HOME", QFile::encodeName(dataHome.path()));
#endif
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("sabt-tests"));
    QApplication::setApplicationName(QStringLiteral("sabt-tests"));
    for (const auto &test : sabt::test::registeredTests()) {
        if (only == test.name) {
            std::unique_ptr<QObject> object(test.create());
            return QTest::qExec(object.get(), static_cast<int>(args.size()), args.data()) == 0 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "no test class named %s\n", only.constData());
    return 1;
}
