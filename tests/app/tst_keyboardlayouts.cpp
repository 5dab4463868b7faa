#include "support/TestRegistry.h"

#include "app/KeyboardLayouts.h"
#include "app/KeyboardSwitcherGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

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
};

void KeyboardLayoutsTest::layoutsFromRulesNames_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QStringList>("layouts");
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
    QTest::newRow("no Persian layout") << list("us,de") << std::optional<int>() << std::optional<int>();
    QTest::newRow("no US layout") << list("gb,ir") << std::optional<int>() << std::optional<int>();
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
    KeyboardSwitcher switcher([&activated](KeyboardLayout layout) { activated.append(layout); });
    ConnectDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    activated.clear();
    dialog.findChild<QComboBox *>(QStringLiteral("edServer"))->setFocus();
    QTRY_COMPARE(activated.size(), 1);
    dialog.findChild<QComboBox *>(QStringLiteral("edAuthentication"))->setFocus();
    QTRY_COMPARE(activated.size(), 2);
    QCOMPARE(activated, (QList<KeyboardLayout> { KeyboardLayout::UsEnglish, KeyboardLayout::Persian }));
}

SABT_TEST(KeyboardLayoutsTest)
#include "tst_keyboardlayouts.moc"
