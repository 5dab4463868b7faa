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
#include "support/XvfbRun.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#endif

using namespace sabt;

namespace {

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
    SABT_RUN_UNDER_XVFB("XcbWindowTest", "insideX11");
}

void XcbWindowTest::insideX11()
{
    if (!test::onXcb())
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
