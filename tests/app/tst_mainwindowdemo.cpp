/*
 * Generates demo school databases once, then connects a fresh main window to one of them per data
 * row and compares the resulting context with what the window's controls show. Each row pairs a
 * database name with the kind and code expected from it. Around every row, init and cleanup set up
 * and drop a settings store and the message dialogs' test mode.
 */
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "support/WindowDriver.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// The window on the demo school databases, connected through the dialog.
class MainWindowDemoTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectsToEveryDemoDatabase_data();
    void connectsToEveryDemoDatabase();

private:
    QTemporaryDir m_demo;
    std::unique_ptr<QTemporaryDir> m_store;
};

void MainWindowDemoTest::initTestCase()
{
    QVERIFY(m_demo.isValid());
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
    setUpApplication();
}

void MainWindowDemoTest::init()
{
    // The folder has to exist before its path goes to the settings store; a new one per row keeps
    // saved settings from reaching the next row.
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

void MainWindowDemoTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

void MainWindowDemoTest::connectsToEveryDemoDatabase_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    // The number decides between the first two kinds: 12345 is above 10000 and gives 1, while 5000
    // gives 2.
    QTest::newRow("Niro above 10000") << QStringLiteral("Niro12345") << 1 << QStringLiteral("12345");
    QTest::newRow("niro up to 10000") << QStringLiteral("niro5000") << 2 << QStringLiteral("5000");
    QTest::newRow("Rahnamaee") << QStringLiteral("Rahnamaee10002") << 3 << QStringLiteral("10002");
    QTest::newRow("Tosifi") << QStringLiteral("Tosifi123") << 6 << QStringLiteral("123");
    QTest::newRow("companion") << QStringLiteral("kelvaro_d12345") << 1 << QStringLiteral("12345");
}

void MainWindowDemoTest::connectsToEveryDemoDatabase()
{
    QFETCH(QString, database);
    QFETCH(int, kind);
    QFETCH(QString, code);
    MainWindow window;

    test::connectThroughDialog(window, m_demo.path(), database);

    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(window.findChild<QTabWidget *>(QStringLiteral("pagectrl"))->isEnabled());
    QVERIFY(window.findChild<QWidget *>(QStringLiteral("salpanel"))->isEnabled());
    const WorkingContext &context = window.context();
    QCOMPARE(context.madrese, kind);
    QCOMPARE(context.schCode, code);

    const QString header = window.findChild<QLabel *>(QStringLiteral("schlbl"))->text();
    const auto *year = window.findChild<QSpinBox *>(QStringLiteral("SE1"));
    // The companion database yields a kind and a code but no year: the header must read four
    // dashes and timeyear must be 0, so the checks below, which need a positive year, are skipped.
    if (database.startsWith(QLatin1String("kelvaro"))) {
        QCOMPARE(header, QStringLiteral("----"));
        QCOMPARE(context.timeyear, 0);
        return;
    }
    // Some text must follow the code and its two blanks: for code 123 the header has to be longer
    // than 5 characters.
    QVERIFY2(header.startsWith(code + QStringLiteral("  ")) && header.size() > code.size() + 2,
        qPrintable(header));
    QVERIFY(context.timeyear > 0);
    QCOMPARE(year->value(), context.timeyear);
    // The label carries the year after the spin box's: 1402 there means -1403 here.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("sallbl"))->text(),
        leftToRight(QStringLiteral("-%1").arg(context.timeyear + 1)));
    QCOMPARE(
        window.findChild<QComboBox *>(QStringLiteral("doreha"))->currentData().toInt(), context.timedore);
}

SABT_TEST(MainWindowDemoTest)
#include "tst_mainwindowdemo.moc"
