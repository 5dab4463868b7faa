/*
 * Checks which keyboard layout the program picks and when it switches, from reading the X
 * keyboard's configured layouts to the effect of focus. The two table-driven tests call free
 * functions: one takes the layout names out of a raw property, the other turns their order into a
 * group number. The later tests ask KeyboardSwitcher about real controls, then let a recording
 * callback take the place of the system keyboard. On Windows a last test drives the real one.
 */
#include "support/TestRegistry.h"
#include "support/Wine.h"

#include "app/KeyboardLayouts.h"
#include "app/KeyboardSwitcherGui.h"
#include "app/MainWindow.h"
#include "app/SystemKeyboard.h"
#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace sabt;

Q_DECLARE_METATYPE(std::optional<int>)

class KeyboardLayoutsTest : public QObject {
    Q_OBJECT
private slots:
    void layoutsFromRulesNames_data();
    void layoutsFromRulesNames();
    void xkbGroup_data();
    void xkbGroup();
    void controlsGetTheLayoutOfTheirDirection();
    void focusSwitchesTheLayout();
#ifdef Q_OS_WIN
    void windowsActivatesTheLoadedLayouts();
#endif
};

void KeyboardLayoutsTest::layoutsFromRulesNames_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QStringList>("layouts");
    // The length is given because a constructor from a plain C string would stop at the first NUL,
    // after "evdev". The 41 bytes are five NUL-ended fields: 6 + 6 + 6 + 2 + 21. The third,
    // "us,ir", is the one split at its comma into the two expected names.
    QTest::newRow("two layouts") << QByteArray("evdev\0pc105\0us,ir\0,\0grp:alt_shift_toggle\0", 41)
                                 << QStringList { QStringLiteral("us"), QStringLiteral("ir") };
    QTest::newRow("one layout") << QByteArray("evdev\0pc105\0us\0\0\0", 17)
                                << QStringList { QStringLiteral("us") };
    QTest::newRow("no property") << QByteArray() << QStringList();
}

void KeyboardLayoutsTest::layoutsFromRulesNames()
{
    QFETCH(QByteArray, property);
    QFETCH(QStringList, layouts);
    QCOMPARE(xkbLayoutsFromRulesNames(property), layouts);
}

void KeyboardLayoutsTest::xkbGroup_data()
{
    QTest::addColumn<QStringList>("configured");
    QTest::addColumn<std::optional<int>>("persian");
    QTest::addColumn<std::optional<int>>("english");
    const auto list = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(',')); };
    QTest::newRow("US then Persian") << list("us,ir") << std::optional<int>(1) << std::optional<int>(0);
    QTest::newRow("Persian then US") << list("ir,us") << std::optional<int>(0) << std::optional<int>(1);
    QTest::newRow("among others") << list("de,ir,fr,us") << std::optional<int>(1) << std::optional<int>(3);
    // Without the pair neither language gets a group: US is at index 0 here, yet English is empty
    // as well.
    QTest::newRow("no Persian layout") << list("us,de") << std::optional<int>() << std::optional<int>();
    QTest::newRow("no US layout") << list("gb,ir") << std::optional<int>() << std::optional<int>();
    // X has at most four groups, 0 to 3. US at index 3 would still fit, but Persian at index 4
    // does not, and the pair is refused as a whole.
    QTest::newRow("beyond the fourth group")
        << list("de,fr,it,us,ir") << std::optional<int>() << std::optional<int>();
}

void KeyboardLayoutsTest::xkbGroup()
{
    QFETCH(QStringList, configured);
    QFETCH(std::optional<int>, persian);
    QFETCH(std::optional<int>, english);
    QCOMPARE(xkbGroupFor(KeyboardLayout::Persian, configured), persian);
    QCOMPARE(xkbGroupFor(KeyboardLayout::UsEnglish, configured), english);
}

void KeyboardLayoutsTest::controlsGetTheLayoutOfTheirDirection()
{
    QTemporaryDir store;
    AppSettings::useTestStore(store.path());
    MainWindow window;
    ConnectDialog dialog;
    QCOMPARE(KeyboardSwitcher::layoutFor(window.findChild<QComboBox *>(QStringLiteral("doreha"))),
        KeyboardLayout::Persian);
    QCOMPARE(KeyboardSwitcher::layoutFor(window.findChild<QLabel *>(QStringLiteral("schlbl"))),
        KeyboardLayout::UsEnglish);
    QCOMPARE(KeyboardSwitcher::layoutFor(dialog.findChild<QComboBox *>(QStringLiteral("edServer"))),
        KeyboardLayout::UsEnglish);
    QCOMPARE(KeyboardSwitcher::layoutFor(dialog.findChild<QComboBox *>(QStringLiteral("edAuthentication"))),
        KeyboardLayout::Persian);
    QCOMPARE(KeyboardSwitcher::layoutFor(nullptr), std::nullopt);
}

void KeyboardLayoutsTest::focusSwitchesTheLayout()
{
    QTemporaryDir store;
    AppSettings::useTestStore(store.path());
    QList<KeyboardLayout> activated;
    // The callback holds a reference to the list, so the list is declared first and outlives the
    // switcher.
    KeyboardSwitcher switcher([&activated](KeyboardLayout layout) { activated.append(layout); });
    ConnectDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Opening the dialog can give focus to a control and record a layout; clearing here makes the
    // counts below begin at zero. The wait before it matters because controls get keyboard focus
    // only in an active window.
    activated.clear();
    dialog.findChild<QComboBox *>(QStringLiteral("edServer"))->setFocus();
    QTRY_COMPARE(activated.size(), 1);
    dialog.findChild<QComboBox *>(QStringLiteral("edAuthentication"))->setFocus();
    QTRY_COMPARE(activated.size(), 2);
    QCOMPARE(activated, (QList<KeyboardLayout> { KeyboardLayout::UsEnglish, KeyboardLayout::Persian }));
}

#ifdef Q_OS_WIN
// The thread's input language after each switch: Persian (0x0429), then US
// English (0x0409).
void KeyboardLayoutsTest::windowsActivatesTheLoadedLayouts()
{
    if (test::underWine())
        QSKIP("Wine loads the layouts but does not switch the thread's input language");
    SystemKeyboard keyboard;
    QVERIFY(keyboard.canSwitch());
    keyboard.activate(KeyboardLayout::Persian);
    // The low word of a layout handle is its language identifier. Thread 0 means the calling
    // thread, so activate() and this check have to run on the same one.
    QCOMPARE(LOWORD(reinterpret_cast<quintptr>(GetKeyboardLayout(0))), 0x0429);
    keyboard.activate(KeyboardLayout::UsEnglish);
    QCOMPARE(LOWORD(reinterpret_cast<quintptr>(GetKeyboardLayout(0))), 0x0409);
}
#endif

SABT_TEST(KeyboardLayoutsTest)
#include "tst_keyboardlayouts.moc"
