// The real window on an X server: this test starts itself again under
// xvfb-run with Qt's xcb platform and a US and a Persian keyboard layout, and
// the second run opens the window on a demo database and moves the focus
// between a code box and a Persian box. Without xvfb-run it is skipped.
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

using namespace sabt;

namespace {

constexpr int runSeconds = 120;

// The keyboard's XKB group on the X server, read with libX11 (loaded here, as
// the program loads it); none when it cannot be read.
std::optional<int> keyboardGroup()
{
#if !defined(Q_OS_UNIX)
    return std::nullopt;
#else
    void *library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using GetState = int (*)(void *, unsigned int, void *);
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    const auto getState = reinterpret_cast<GetState>(dlsym(library, "XkbGetState"));
    std::optional<int> group;
    if (void *display = open && close && getState ? open(nullptr) : nullptr) {
        // XkbStateRec begins with the effective group; 64 bytes hold it whole.
        unsigned char state[64] = {};
        const unsigned int useCoreKeyboard = 0x0100;
        if (getState(display, useCoreKeyboard, state) == 0)
            group = state[0];
        close(display);
    }
    dlclose(library);
    return group;
#endif
}

} // namespace

class XcbWindowTest : public QObject {
    Q_OBJECT
private slots:
    void windowUnderX11();
    void insideX11();
};

void XcbWindowTest::windowUnderX11()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("already on an X server");
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        QSKIP("xvfb-run is not installed");
    const QString timeout = QStandardPaths::findExecutable(QStringLiteral("timeout"));
    if (timeout.isEmpty())
        QSKIP("timeout is not installed");

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // timeout ends xvfb-run, its X server and this test's second run
    // together, should any of them hang.
    run.start(timeout,
        { QStringLiteral("-k"), QStringLiteral("10"), QString::number(runSeconds), xvfbRun,
            QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"),
            QCoreApplication::applicationFilePath(), QStringLiteral("--class"),
            QStringLiteral("XcbWindowTest"), QStringLiteral("insideX11") });
    const bool ended = run.waitForFinished((runSeconds + 20) * 1000);
    if (!ended)
        run.kill();
    const QByteArray output = run.readAll();
    QVERIFY2(ended, output.constData());
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : XcbWindowTest::insideX11()"), output.constData());
}

void XcbWindowTest::insideX11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("runs under xvfb-run only");
    QCOMPARE(QProcess::execute(
                 QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), QStringLiteral("us,ir") }),
        0);
    QTemporaryDir store;
    AppSettings::useTestStore(store.path());
    QTemporaryDir demo;
    DemoOptions options;
    options.directory = demo.path();
    options.students = 5;
    generateDemo(options);
    setUpApplication();

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    settings.server = demo.path();
    settings.database = QStringLiteral("Niro12345");
    window.connectTo(SchoolConnection::open(settings));
    QVERIFY(window.findChild<QTabWidget *>(QStringLiteral("pagectrl"))->isEnabled());
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("schlbl"))->text().startsWith(QLatin1String("12345")));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // With "us,ir" the US layout is group 0 and the Persian one group 1. The
    // code boxes of the corrections tab read left to right, the name boxes of
    // the registration tab right to left.
    const auto focus = [&window](int tab, const char *box) {
        window.showTab(tab);
        window.findChild<QLineEdit *>(QLatin1String(box))->setFocus();
    };
    focus(0, "FirstName");
    QTRY_COMPARE(keyboardGroup(), std::optional<int>(1));
    focus(2, "incorrectedt");
    QTRY_COMPARE(keyboardGroup(), std::optional<int>(0));
    focus(0, "LastName");
    QTRY_COMPARE(keyboardGroup(), std::optional<int>(1));
}

SABT_TEST(XcbWindowTest)
#include "tst_xcbwindow.moc"
