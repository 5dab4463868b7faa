/*
 * Drives the real main window through its controls and checks what it shows and holds before and
 * after a connection. Each test gets a new window with an empty settings store. Connecting goes
 * through the connection dialog as a user would do it: the kind and code come from the database
 * name, the year and period from its tables, and the finished context is announced once by
 * contextChanged. Failed or cancelled attempts must leave only the connect button enabled. Message
 * texts are read back from MessageDialogs in its test mode.
 */
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "cli/ProgramVersion.h"
#include "connect/AppSettings.h"
#include "connect/SchoolConnection.h"
#include "db/SqliteConnection.h"
#include "schooldb/CodeLists.h"
#include "support/HandMadeSchool.h"
#include "support/SchoolProviders.h"
#include "support/TestDatabase.h"
#include "support/WindowDriver.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace sabt;

// Needed to take a WorkingContext back out of the arguments that QSignalSpy stores as variants.
Q_DECLARE_METATYPE(sabt::WorkingContext)

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsNotConnected();
    void tabsInOrder();
    void aboutShowsTheVersion();
    void yearShowsDigitsZeroToNine();
    void hintsStayFiftySeconds();
    void yearSetsTheContext_data();
    void yearSetsTheContext();
    void connectingFillsTheHeader_data();
    void connectingFillsTheHeader();
    void companionKeepsThePanel_data();
    void companionKeepsThePanel();
    void cancelledDialogKeepsTheContext();
    void threeFailedAttemptsLeaveTheTabsDisabled();
    void failureAfterConnecting_data();
    void failureAfterConnecting();

private:
    // Finds a control by object name and type and never returns null, so callers use the result at
    // once. A wrong name ends the whole test program through qFatal; QVERIFY cannot be used here
    // because it returns without a value.
    template <typename T> T *control(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void connectThroughDialog(const QString &folder, const QString &database)
    {
        test::connectThroughDialog(*m_window, folder, database);
    }
    bool onlyConnectButtonEnabled() const;

    // Lives for the whole class, unlike the store and the window, which init() renews. The window
    // is declared last and so is destroyed first, while the folders still exist.
    QTemporaryDir m_schools;
    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(m_schools.isValid());
    // The builder is a temporary, gone at the end of the statement, before any window opens the
    // file. Tests that connect to this school expect its year 95 and period 1.
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("Niro12345.sqlite")), Family::Niro)
        .school(12345, QStringLiteral("هنرستان كار و دانش"))
        .current(95, 1);
    for (const char *companion : { "kelvaro_d12345", "kelvaro_t20000", "kelvaro_x123" })
        test::HandMadeSchool(
            m_schools.filePath(QLatin1String(companion) + QStringLiteral(".sqlite")), Family::Companion);
    setUpApplication();
}

void MainWindowTest::init()
{
    // The store comes before the window, so that a window reading its settings finds an empty
    // folder instead of those of the person running the tests. The test mode of the messages is
    // likewise on before a window can show one.
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
    m_window = std::make_unique<MainWindow>();
}

void MainWindowTest::cleanup()
{
    // The reverse of init(): the window goes while its store and the test mode are still there. It
    // may already be null, since connectingFillsTheHeader releases it early; reset() then does
    // nothing.
    m_window.reset();
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

bool MainWindowTest::onlyConnectButtonEnabled() const
{
    return control<QPushButton>("connectbtn")->isEnabled() && !control<QTabWidget>("pagectrl")->isEnabled()
        && !control<QWidget>("salpanel")->isEnabled();
}

void MainWindowTest::startsNotConnected()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("Form5"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("سيستم ثبت نام دانش آموزان در Niro"));
    QCOMPARE(m_window->layoutDirection(), Qt::RightToLeft);
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    m_window->show();
    QCOMPARE(control<QTabWidget>("pagectrl")->tabBar()->tabRect(0).height(), 26);
    QCOMPARE(m_window->clientArea()->size(), MainWindow::clientSize);
    QCOMPARE(control<QPushButton>("connectbtn")->text(), QStringLiteral("اتصال به پايگاه Niro"));
    QCOMPARE(control<QLabel>("schlbl")->text(), QStringLiteral("----"));
    QCOMPARE(control<QLabel>("schlbl")->font().pixelSize(), 17);
    QCOMPARE(control<QLabel>("schlbl")->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(m_window->font().pixelSize(), 11);
    QVERIFY(m_window->font().families().contains(QStringLiteral("B Titr")));
    QCOMPARE(control<QWidget>("RzPanel1")->height(), 89);
    QCOMPARE(control<QLabel>("sallbl")->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(control<QSpinBox>("SE1")->minimum(), 0);
    QCOMPARE(control<QSpinBox>("SE1")->maximum(), 200);
    QCOMPARE(control<QSpinBox>("SE1")->value(), 95);
    QCOMPARE(control<QLabel>("sallbl")->text(), leftToRight(QStringLiteral("-96")));
    QCOMPARE(control<QComboBox>("doreha")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>("doreha")->currentText(), codes::period().first().text);
    QVERIFY(onlyConnectButtonEnabled());
    QCOMPARE(control<QLabel>("lbl7")->text(), QStringLiteral("سالتحصيلي  :"));
    QCOMPARE(control<QLabel>("Label8")->text(), QStringLiteral("دوره :"));
    for (const char *name : { "lbl7", "sallbl", "SE1", "Label8", "doreha" }) {
        // isEnabledTo() leaves the state of the panel itself out of account: these controls are
        // disabled on their own, so enabling salpanel after a connection does not open them.
        // connectingFillsTheHeader checks that for the year and the period.
        QVERIFY2(!control<QWidget>(name)->isEnabledTo(control<QWidget>("salpanel")), name);
        QVERIFY2(
            control<QWidget>(name)->font().bold() && control<QWidget>(name)->font().pixelSize() == 15, name);
    }
    // From right to left: year label, "-96", the year, period label, period.
    const auto x
        = [this](const char *name) { return control<QWidget>(name)->mapTo(m_window.get(), QPoint()).x(); };
    // A larger x is further to the right. mapTo() puts all positions in the window's coordinates,
    // since x() alone is relative to each control's parent.
    QVERIFY(x("lbl7") > x("sallbl") && x("sallbl") > x("SE1") && x("SE1") > x("Label8")
        && x("Label8") > x("doreha"));
    // The box shows 95 while the context still holds 0: the start value is display only, and the
    // context is filled by a change of the box or by connecting.
    QCOMPARE(m_window->context().timeyear, 0);
    QCOMPARE(m_window->context().timedore, 0);
    QCOMPARE(m_window->context().madrese, 0);
    QVERIFY(!m_window->connection());
}

void MainWindowTest::tabsInOrder()
{
    auto *pages = control<QTabWidget>("pagectrl");
    const QStringList names { QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"),
        QStringLiteral("TabSheet3"), QStringLiteral("converter") };
    const QStringList captions { QStringLiteral("ثبت نام و ويرايش دانش آموزان"),
        QStringLiteral("ساير امكانات"), QStringLiteral("اصلاحات"), QStringLiteral("تبدیل گر پایگاه ها") };
    QCOMPARE(pages->count(), MainWindow::tabCount);
    for (int i = 0; i < pages->count(); ++i) {
        QCOMPARE(pages->widget(i)->objectName(), names.at(i));
        QCOMPARE(pages->tabText(i), captions.at(i));
        QCOMPARE(m_window->tabSheet(i), pages->widget(i));
    }
    QCOMPARE(pages->currentIndex(), 0);
    // The label is made without a parent; placing it in the tab puts it below the tab sheet in the
    // object tree, which then deletes it together with the window.
    auto *content = new QLabel(QStringLiteral("content"));
    m_window->placeInTab(0, content);
    QVERIFY(m_window->tabSheet(0)->isAncestorOf(content));
}

// The about button works before any database is open and names the
// program and its version.
void MainWindowTest::aboutShowsTheVersion()
{
    m_window->show();
    auto *about = control<QToolButton>("aboutbtn");
    QCOMPARE(about->text(), QStringLiteral("درباره"));
    QVERIFY(about->isVisible());
    QVERIFY(about->isEnabled());
    about->click();
    QCOMPARE(MessageDialogs::messages().size(), 1);
    const QString message = MessageDialogs::lastMessage();
    QVERIFY2(message.startsWith(m_window->windowTitle()), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("\nsabt ") + programVersion()), qPrintable(message));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+$)")).match(programVersion()).hasMatch());
    QCOMPARE(m_window->clientArea()->size(), MainWindow::clientSize);
}

// The program's locale is Persian, whose digits are ۰-۹; the year box still
// shows 0-9.
void MainWindowTest::yearShowsDigitsZeroToNine()
{
    QCOMPARE(QLocale().language(), QLocale::Persian);
    // Guards the test itself: if the locale wrote 95 in these digits too, the checks on the box
    // would pass without proving a thing.
    QVERIFY(QLocale().toString(95) != QStringLiteral("95"));
    m_window->show();
    auto *year = control<QSpinBox>("SE1");
    // The text is read from the line edit inside the spin box, because value() is a number and has
    // no digits to look at.
    QCOMPARE(year->findChild<QLineEdit *>()->text(), QStringLiteral("95"));
    year->setValue(1);
    QCOMPARE(year->findChild<QLineEdit *>()->text(), QStringLiteral("1"));
}

void MainWindowTest::hintsStayFiftySeconds()
{
    m_window->show();
    QCOMPARE(control<QPushButton>("connectbtn")->toolTipDuration(), 50000);
    QCOMPARE(control<QTabWidget>("pagectrl")->toolTipDuration(), 50000);
}

void MainWindowTest::yearSetsTheContext_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("label");
    // The label is the value plus one without a return to two digits: 99 gives "-100". Every row
    // avoids the start value 95, since setting a spin box to what it already shows emits nothing
    // and the signal count would be 0.
    QTest::newRow("three digits after") << 99 << 99 << QStringLiteral("-100");
    QTest::newRow("lowest") << 0 << 0 << QStringLiteral("-1");
    // The box clamps 250 to its maximum of 200; context and label follow the clamped value, so the
    // label is "-201" and not "-251".
    QTest::newRow("above the range") << 250 << 200 << QStringLiteral("-201");
}

void MainWindowTest::yearSetsTheContext()
{
    QFETCH(int, value);
    QFETCH(int, shown);
    QFETCH(QString, label);
    QSignalSpy changed(m_window.get(), &MainWindow::contextChanged);
    control<QSpinBox>("SE1")->setValue(value);
    QCOMPARE(control<QSpinBox>("SE1")->value(), shown);
    QCOMPARE(control<QLabel>("sallbl")->text(), leftToRight(label));
    QCOMPARE(m_window->context().timeyear, shown);
    QCOMPARE(changed.size(), 1);
}

// What the window shows for the school and the current year and period it
// reads, case by case.
void MainWindowTest::connectingFillsTheHeader_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("schoolRow");
    QTest::addColumn<int>("year"); // -1: no current year in the database
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("shownYear");
    QTest::addColumn<QString>("yearLabel");
    QTest::addColumn<int>("periodIndex");
    QTest::addColumn<int>("timeyear2");
    const QString name = QStringLiteral("دبيرستان پسرانه كوثر");
    const int niro = int(Family::Niro);
    for (const QString &provider : test::schoolProviders()) {
        // Inside the lambda name is the row's label; outside it is the school's name. The return
        // type is spelled out because plain deduction would drop the reference, and QTestData
        // cannot be copied. The provider is streamed here, so a row goes on with the database
        // column.
        const auto row = [&provider](const char *name) -> QTestData & {
            return QTest::addRow("%s [%s]", name, qPrintable(provider)) << provider;
        };
        // timeyear2 is the shown year minus one: 96 gives 95. The kind depends on the name and its
        // number: Niro with 12345 is kind 1, with 5000 it is kind 2.
        row("Niro, year 96 summer") << QStringLiteral("Niro12345") << niro << true << 96 << 2 << 1
                                    << QStringLiteral("12345  ") + name << 96 << QStringLiteral("-97")
                                    << codes::indexOfCode(codes::period(), 2) << 95;
        row("niro up to 10000") << QStringLiteral("niro5000") << niro << true << 95 << 1 << 2
                                << QStringLiteral("5000  ") + name << 95 << QStringLiteral("-96") << 0 << 94;
        row("Rahnamaee reads Statuse")
            << QStringLiteral("Rahnamaee10002") << int(Family::Rahnamaee) << true << 94 << 3 << 3
            << QStringLiteral("10002  ") + name << 94 << QStringLiteral("-95")
            << codes::indexOfCode(codes::period(), 3) << 93;
        row("Tosifi") << QStringLiteral("Tosifi123") << int(Family::Tosifi) << true << 95 << 1 << 6
                      << QStringLiteral("123  ") + name << 95 << QStringLiteral("-96") << 0 << 94;
        row("year above 200") << QStringLiteral("Niro12345") << niro << true << 250 << 1 << 1
                              << QStringLiteral("12345  ") + name << 200 << QStringLiteral("-201") << 0
                              << 199;
        // Here the box does not change on connecting and so gives no signal; the context must be
        // completed and announced all the same.
        row("year 200 while the box shows 200")
            << QStringLiteral("Niro12345") << niro << true << 200 << 1 << 1
            << QStringLiteral("12345  ") + name << 200 << QStringLiteral("-201") << 0 << 199;
        // Without a current year the box falls to 0 and does not stay at its start value 95;
        // timeyear2 becomes -1, and the period box shows no entry.
        row("no current year") << QStringLiteral("Niro12345") << niro << true << -1 << 0 << 1
                               << QStringLiteral("12345  ") + name << 0 << QStringLiteral("-1") << -1 << -1;
        // The box has no entry for 9 and ends at index -1, but the context keeps the 9 as the
        // database gave it.
        row("period no entry carries")
            << QStringLiteral("Niro12345") << niro << true << 95 << 9 << 1 << QStringLiteral("12345  ") + name
            << 95 << QStringLiteral("-96") << -1 << 94;
        row("no school row") << QStringLiteral("Niro12345") << niro << false << 95 << 1 << 1
                             << QStringLiteral("  ") << 95 << QStringLiteral("-96") << 0 << 94;
    }
}

void MainWindowTest::connectingFillsTheHeader()
{
    QFETCH(QString, provider);
    QFETCH(QString, database);
    QFETCH(int, family);
    QFETCH(bool, schoolRow);
    QFETCH(int, year);
    QFETCH(int, period);
    QFETCH(int, kind);
    QFETCH(QString, header);
    QFETCH(int, shownYear);
    QFETCH(QString, yearLabel);
    QFETCH(int, periodIndex);
    QFETCH(int, timeyear2);

    // On the server the database has a code of its own, in the same kind's
    // range: the header shows that code.
    test::TestDatabase school(provider, database);
    // Replaces all before the first space: "12345  name" with a database code of 10321 becomes
    // "10321  name". Without a school row the header is just the two spaces and holds no code.
    if (schoolRow)
        header = school.code() + header.mid(header.indexOf(QLatin1Char(' ')));
    {
        // The inner block ends the builder before closeSetup() takes down the setup connection it
        // works on.
        test::HandMadeSchool builder(school.setup(), school.dialect(), Family(family));
        if (schoolRow)
            builder.school(school.code().toLongLong(), QStringLiteral("دبيرستان پسرانه كوثر"));
        if (year >= 0)
            builder.current(year, period);
    }
    school.closeSetup();
    // Compared by prefix, as the row's tag goes on with the provider in brackets. The box is set
    // before the spy exists, so that this change is not counted.
    if (QByteArray(QTest::currentDataTag()).startsWith("year 200 while the box shows 200"))
        control<QSpinBox>("SE1")->setValue(200);
    QSignalSpy changed(m_window.get(), &MainWindow::contextChanged);

    test::connectThroughDialog(*m_window, school.settings());

    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(m_window->connection());
    QCOMPARE(m_window->connection()->databaseName(), school.serverName());
    QVERIFY(control<QTabWidget>("pagectrl")->isEnabled());
    QVERIFY(control<QWidget>("salpanel")->isEnabled());
    QVERIFY(!control<QSpinBox>("SE1")->isEnabled());
    QVERIFY(!control<QComboBox>("doreha")->isEnabled());

    // A reference into the window: it is valid only until the window is released at the end of the
    // test, which happens before the test database goes out of scope.
    const WorkingContext &context = m_window->context();
    QCOMPARE(context.madrese, kind);
    QCOMPARE(control<QLabel>("schlbl")->text(), header);
    QCOMPARE(control<QSpinBox>("SE1")->value(), shownYear);
    QCOMPARE(context.timeyear, shownYear);
    QCOMPARE(control<QLabel>("sallbl")->text(), leftToRight(yearLabel));
    QCOMPARE(control<QComboBox>("doreha")->currentIndex(), periodIndex);
    QCOMPARE(context.timedore, year >= 0 ? period : 0);
    QCOMPARE(context.timeyear2, timeyear2);
    QCOMPARE(context.timedore2, context.timedore);
    // One announcement, of the finished context.
    QCOMPARE(changed.size(), 1);
    // The signal carries a context of its own; comparing it with the final one shows that it was
    // not sent halfway, with fields still to be set.
    const auto announced = changed.first().first().value<WorkingContext>();
    QCOMPARE(announced.timeyear, context.timeyear);
    QCOMPARE(announced.timeyear2, context.timeyear2);
    QCOMPARE(announced.madrese, context.madrese);
    // The window lets the database go, so that the test can drop it.
    m_window.reset();
}

// A companion database gives its kind and code (one of no family gives
// neither); nothing is read from it, so the header and the year and period
// panel keep what they showed. The registration lists follow the kind.
void MainWindowTest::companionKeepsThePanel_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("studentTypes");
    QTest::newRow("kelvaro_d: kind 1")
        << QStringLiteral("kelvaro_d12345") << 1 << QStringLiteral("12345") << 5;
    QTest::newRow("kelvaro_t: kind 5")
        << QStringLiteral("kelvaro_t20000") << 5 << QStringLiteral("20000") << 2;
    // The database changes but the kind and code do not: 1 and 12345 are those left by Niro12345,
    // and not the 123 of this name.
    QTest::newRow("kelvaro_x: the earlier school stays")
        << QStringLiteral("kelvaro_x123") << 1 << QStringLiteral("12345") << 5;
}

void MainWindowTest::companionKeepsThePanel()
{
    QFETCH(QString, database);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(int, studentTypes);
    // The first connection gives the header and the panel values to keep. On a new window the
    // checks could not tell "kept" from "never filled".
    connectThroughDialog(m_schools.path(), QStringLiteral("Niro12345"));
    QCOMPARE(m_window->context().timeyear, 95);
    const QString header = control<QLabel>("schlbl")->text();

    connectThroughDialog(m_schools.path(), database);

    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(control<QTabWidget>("pagectrl")->isEnabled());
    QVERIFY(control<QWidget>("salpanel")->isEnabled());
    QCOMPARE(m_window->connection()->databaseName(), database);
    QCOMPARE(m_window->context().madrese, kind);
    QCOMPARE(m_window->context().schCode, code);
    QCOMPARE(control<QLabel>("schlbl")->text(), header);
    QCOMPARE(control<QSpinBox>("SE1")->value(), 95);
    QCOMPARE(m_window->context().timeyear, 95);
    QCOMPARE(m_window->context().timeyear2, 94);
    QCOMPARE(control<QComboBox>("StudentType")->count(), studentTypes);
    QCOMPARE(control<QWidget>("NiroStudentCode")->isEnabled(), kind == 1);
}

void MainWindowTest::cancelledDialogKeepsTheContext()
{
    connectThroughDialog(m_schools.path(), QStringLiteral("Niro12345"));
    QVERIFY(control<QTabWidget>("pagectrl")->isEnabled());
    const WorkingContext before = m_window->context();
    const QString header = control<QLabel>("schlbl")->text();
    QSignalSpy changed(m_window.get(), &MainWindow::contextChanged);

    // The action must be registered before the click: the checks come straight after click() and
    // rely on the dialog being closed by then.
    test::whenConnectDialogShows(
        [](QWidget *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("btCancel"))->click(); });
    control<QPushButton>("connectbtn")->click();

    QVERIFY(onlyConnectButtonEnabled());
    // The former connection is gone even though the user only cancelled; the context and the
    // header survive it.
    QVERIFY(!m_window->connection());
    QVERIFY(MessageDialogs::messages().isEmpty());
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_window->context().schCode, before.schCode);
    QCOMPARE(m_window->context().madrese, before.madrese);
    QCOMPARE(m_window->context().timeyear, before.timeyear);
    QCOMPARE(m_window->context().timedore, before.timedore);
    QCOMPARE(control<QLabel>("schlbl")->text(), header);
}

void MainWindowTest::threeFailedAttemptsLeaveTheTabsDisabled()
{
    const QString missing = m_schools.filePath(QStringLiteral("missing"));
    test::whenConnectDialogShows([missing](QWidget *dialog) {
        test::fillConnectDialog(dialog, missing, QStringLiteral("Niro12345"));
        // Each attempt runs off the window's thread; the next waits for it.
        for (int i = 0; i < 3; ++i) {
            dialog->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
            // The macro runs the event loop while it waits, so that the attempt's result can
            // arrive. On failure it leaves only this lambda and not the test, so the count is
            // checked again after the click.
            QTRY_COMPARE(MessageDialogs::messages().size(), i + 1);
        }
    });
    // Nothing in the lambda closes the dialog; the click returns because the third failure ends
    // it.
    control<QPushButton>("connectbtn")->click();

    QCOMPARE(MessageDialogs::messages().size(), 3);
    QVERIFY(onlyConnectButtonEnabled());
    QVERIFY(!m_window->connection());
    QCOMPARE(m_window->context().madrese, 0);
}

// A database that opens but is no school database of its family: the error
// is shown, the tabs stay disabled, the kind and code found in the name stay,
// and so does the school when only the year could not be read.
void MainWindowTest::failureAfterConnecting_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("schoolRowOnly"); // false: a database without tables
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("header");
    // An empty message means that only the number of messages is checked and not the wording,
    // which here comes from a failed query.
    QTest::newRow("no tables") << QStringLiteral("Niro777") << false << QString() << 2
                               << QStringLiteral("777") << QStringLiteral("----");
    // "Test" cannot be read as a number, so no kind is chosen: it stays 0, while the text is still
    // kept as the code.
    QTest::newRow("code that is no number")
        << QStringLiteral("NiroTest") << false << QStringLiteral("'Test' is not a valid integer value") << 0
        << QStringLiteral("Test") << QStringLiteral("----");
    // The school is read before the year, so the header is already filled when the missing table
    // stops the rest.
    QTest::newRow("no status table: the school stays shown")
        << QStringLiteral("Niro777") << true << QString() << 2 << QStringLiteral("777")
        << QStringLiteral("777  هنرستان كار و دانش");
}

void MainWindowTest::failureAfterConnecting()
{
    QFETCH(QString, database);
    QFETCH(bool, schoolRowOnly);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, header);
    QTemporaryDir folder;
    const QString path = folder.filePath(database + QStringLiteral(".sqlite"));
    if (schoolRowOnly) {
        test::HandMadeSchool(path, Family::Niro)
            .school(777, QStringLiteral("هنرستان كار و دانش"))
            .drop(QStringLiteral("Status"));
    } else {
        // A table made and dropped: the file holds a database, no table.
        db::SqliteConnection empty(path, true);
        // The connection closes at the end of this block, before the window opens the file.
        empty.execute(QStringLiteral("create table made (x integer); drop table made"));
    }

    connectThroughDialog(folder.path(), database);

    QCOMPARE(MessageDialogs::messages().size(), 1);
    if (!message.isEmpty())
        QCOMPARE(MessageDialogs::lastMessage(), message);
    QVERIFY(onlyConnectButtonEnabled());
    QCOMPARE(m_window->context().madrese, kind);
    QCOMPARE(m_window->context().schCode, code);
    QCOMPARE(control<QLabel>("schlbl")->text(), header);
    QCOMPARE(m_window->context().timeyear, 0);
    QCOMPARE(control<QSpinBox>("SE1")->value(), 95);
    QVERIFY(!m_window->connection());
}

SABT_TEST(MainWindowTest)
#include "tst_mainwindow.moc"
