// Runs every test class registered in this executable, each in a process of
// its own, so that no Qt Test state (a skipped initTestCase, a crash) carries
// over from one class to the next. "--class NAME" as the first two arguments
// runs that class alone, in this process; the rest of the arguments go to Qt
// Test as usual (test functions, -v2, ...).
#include "TestRegistry.h"
#include "Wine.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Under Wine a test process now and then never ends after its last test
// (seen once in a whole run, its results all printed, and not again in
// reruns): such a class is stopped after this long and run once more.
constexpr int wineClassMilliseconds = 300 * 1000;

enum class ClassRun { Passed, Failed, NoEnd };

ClassRun runClass(const char *program, const char *name, const QStringList &qtTestArguments, int limit)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(program),
        QStringList { QStringLiteral("--class"), QString::fromLatin1(name) } + qtTestArguments);
    if (!child.waitForFinished(limit)) {
        if (child.state() == QProcess::NotRunning)
            return ClassRun::Failed;
        child.kill();
        child.waitForFinished(-1);
        return ClassRun::NoEnd;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? ClassRun::Passed
                                                                               : ClassRun::Failed;
}

int runEachInItsOwnProcess(const char *program, const QStringList &qtTestArguments)
{
    const bool wine = sabt::test::underWine();
    int failed = 0;
    for (const auto &test : sabt::test::registeredTests()) {
        ClassRun run = runClass(program, test.name, qtTestArguments, wine ? wineClassMilliseconds : -1);
        if (run == ClassRun::NoEnd) {
            std::fprintf(stderr, "%s did not end within %d s under Wine; once more\n", test.name,
                wineClassMilliseconds / 1000);
            run = runClass(program, test.name, qtTestArguments, wineClassMilliseconds);
        }
        if (run != ClassRun::Passed) {
            std::fprintf(stderr, "FAILED: %s%s\n", test.name, run == ClassRun::NoEnd ? " (no end)" : "");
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
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("sabt-tests"));
    // Qt's test paths are one folder for every process of the machine: each
    // class has its own there, so that classes run side by side (ctest -j)
    // never share a change log or settings.
    QApplication::setApplicationName(QStringLiteral("sabt-tests-") + QString::fromLatin1(only));
    for (const auto &test : sabt::test::registeredTests()) {
        if (only == test.name) {
            std::unique_ptr<QObject> object(test.create());
            return QTest::qExec(object.get(), static_cast<int>(args.size()), args.data()) == 0 ? 0 : 1;
        }
    }
    std::fprintf(stderr, "no test class named %s\n", only.constData());
    return 1;
}
