#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "connect/AppSettings.h"
#include "connect/SchoolConnection.h"
#include "schooldb/CodeLists.h"
#include "schooldb/DemoGenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace sabt;

Q_DECLARE_METATYPE(sabt::WorkingContext)

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsNotConnected();
    void tabsInOrder();
    void yearShowsDigitsZeroToNine();
    void yearSetsTheContext_data();
    void yearSetsTheContext();
    void connectingThroughTheDialog_data();
    void connectingThroughTheDialog();
    void cancelledDialogKeepsTheContext();
    void threeFailedAttemptsLeaveTheTabsDisabled();
    void failureAfterConnecting_data();
    void failureAfterConnecting();

private:
    template <typename T>
    T *control(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Answers the next connection dialog with answer, run once it is shown.
    static void whenDialogShows(std::function<void(QWidget *dialog)> answer);
    void connectThroughDialog(const QString &folder, const QString &database);
    bool onlyConnectButtonEnabled() const;

    QTemporaryDir m_demo;
    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<MainWindow> m_window;
};

void MainWindowTest::initTestCase()
{
    QVERIFY(m_demo.isValid());
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
    setUpApplication();
}

void MainWindowTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
    m_window = std::make_unique<MainWindow>();
}

void MainWindowTest::cleanup()
{
    m_window.reset();
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

void MainWindowTest::whenDialogShows(std::function<void(QWidget *)> answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("TfmMyConnect"));
        answer(dialog);
    });
}

void MainWindowTest::connectThroughDialog(const QString &folder, const QString &database)
{
    whenDialogShows([folder, database](QWidget *dialog) {
        auto *provider = dialog->findChild<QComboBox *>(QStringLiteral("edProvider"));
        provider->setCurrentIndex(provider->findText(QStringLiteral("SQLite")));
        dialog->findChild<QComboBox *>(QStringLiteral("edServer"))->setEditText(folder);
        dialog->findChild<QComboBox *>(QStringLiteral("edDatabase"))->setEditText(database);
        dialog->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    });
    control<QPushButton>("connectbtn")->click();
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
    QCOMPARE(m_window->clientArea()->size(), MainWindow::clientSize);
    QCOMPARE(control<QPushButton>("connectbtn")->text(), QStringLiteral("اتصال به پايگاه Niro"));
    QCOMPARE(control<QLabel>("schlbl")->text(), QStringLiteral("----"));
    QCOMPARE(control<QSpinBox>("SE1")->value(), 95);
    QCOMPARE(control<QLabel>("sallbl")->text(), QStringLiteral("-96"));
    QCOMPARE(control<QComboBox>("doreha")->currentIndex(), 0);
    QCOMPARE(control<QComboBox>("doreha")->currentText(), codes::period().first().text);
    QVERIFY(onlyConnectButtonEnabled());
    for (const char *name : {"lbl7", "sallbl", "SE1", "Label8", "doreha"})
        QVERIFY2(!control<QWidget>(name)->isEnabledTo(control<QWidget>("salpanel")), name);
    QCOMPARE(m_window->context().timeyear, 0);
    QCOMPARE(m_window->context().timedore, 0);
    QCOMPARE(m_window->context().madrese, 0);
    QVERIFY(!m_window->connection());
}

void MainWindowTest::tabsInOrder()
{
    auto *pages = control<QTabWidget>("pagectrl");
    const QStringList names{QStringLiteral("TabSheet1"), QStringLiteral("TabSheet2"), QStringLiteral("TabSheet3"),
                            QStringLiteral("converter")};
    const QStringList captions{QStringLiteral("ثبت نام و ويرايش دانش آموزان"), QStringLiteral("ساير امكانات"),
                               QStringLiteral("اصلاحات"), QStringLiteral("تبدیل گر پایگاه ها")};
    QCOMPARE(pages->count(), MainWindow::tabCount);
    for (int i = 0; i < pages->count(); ++i) {
        QCOMPARE(pages->widget(i)->objectName(), names.at(i));
        QCOMPARE(pages->tabText(i), captions.at(i));
        QCOMPARE(m_window->tabSheet(i), pages->widget(i));
    }
    QCOMPARE(pages->currentIndex(), 0);
    auto *content = new QLabel(QStringLiteral("content"));
    m_window->placeInTab(0, content);
    QCOMPARE(content->parentWidget(), m_window->tabSheet(0));
}

// The program's locale is Persian, whose digits are ۰-۹; the year box still
// shows 0-9.
void MainWindowTest::yearShowsDigitsZeroToNine()
{
    QCOMPARE(QLocale().language(), QLocale::Persian);
    QVERIFY(QLocale().toString(95) != QStringLiteral("95"));
    m_window->show();
    auto *year = control<QSpinBox>("SE1");
    QCOMPARE(year->findChild<QLineEdit *>()->text(), QStringLiteral("95"));
    year->setValue(1);
    QCOMPARE(year->findChild<QLineEdit *>()->text(), QStringLiteral("1"));
}

void MainWindowTest::yearSetsTheContext_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("label");
    QTest::newRow("three digits after") << 99 << 99 << QStringLiteral("-100");
    QTest::newRow("lowest") << 0 << 0 << QStringLiteral("-1");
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
    QCOMPARE(control<QLabel>("sallbl")->text(), label);
    QCOMPARE(m_window->context().timeyear, shown);
    QCOMPARE(changed.size(), 1);
}

void MainWindowTest::connectingThroughTheDialog_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("companion");
    QTest::newRow("Niro above 10000") << QStringLiteral("Niro12345") << 1 << QStringLiteral("12345") << false;
    QTest::newRow("niro up to 10000") << QStringLiteral("niro5000") << 2 << QStringLiteral("5000") << false;
    QTest::newRow("Rahnamaee") << QStringLiteral("Rahnamaee10002") << 3 << QStringLiteral("10002") << false;
    QTest::newRow("Tosifi") << QStringLiteral("Tosifi123") << 6 << QStringLiteral("123") << false;
    QTest::newRow("companion") << QStringLiteral("kelvaro_d12345") << 1 << QStringLiteral("12345") << true;
}

void MainWindowTest::connectingThroughTheDialog()
{
    QFETCH(QString, database);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(bool, companion);
    QSignalSpy changed(m_window.get(), &MainWindow::contextChanged);

    connectThroughDialog(m_demo.path(), database);

    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(m_window->connection());
    QCOMPARE(m_window->connection()->databaseName(), database);
    QVERIFY(control<QTabWidget>("pagectrl")->isEnabled());
    QVERIFY(control<QWidget>("salpanel")->isEnabled());
    QVERIFY(!control<QSpinBox>("SE1")->isEnabled());
    const WorkingContext &context = m_window->context();
    QCOMPARE(context.madrese, kind);
    QCOMPARE(context.schCode, code);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<WorkingContext>().timeyear, context.timeyear);

    if (companion) {
        // Nothing is read from a companion database: the start-up values stay.
        QCOMPARE(control<QLabel>("schlbl")->text(), QStringLiteral("----"));
        QCOMPARE(context.timeyear, 0);
        QCOMPARE(control<QSpinBox>("SE1")->value(), 95);
        return;
    }
    QVERIFY(control<QLabel>("schlbl")->text().startsWith(code + QStringLiteral("  ")));
    QVERIFY(control<QLabel>("schlbl")->text().size() > code.size() + 2);
    QVERIFY(context.timeyear > 0);
    QCOMPARE(control<QSpinBox>("SE1")->value(), context.timeyear);
    QCOMPARE(control<QLabel>("sallbl")->text(), QStringLiteral("-%1").arg(context.timeyear + 1));
    QCOMPARE(control<QComboBox>("doreha")->currentData().toInt(), context.timedore);
    QCOMPARE(context.timeyear2, context.timeyear - 1);
    QCOMPARE(context.timedore2, context.timedore);
}

void MainWindowTest::cancelledDialogKeepsTheContext()
{
    connectThroughDialog(m_demo.path(), QStringLiteral("Niro12345"));
    QVERIFY(control<QTabWidget>("pagectrl")->isEnabled());
    const WorkingContext before = m_window->context();
    const QString header = control<QLabel>("schlbl")->text();
    QSignalSpy changed(m_window.get(), &MainWindow::contextChanged);

    whenDialogShows([](QWidget *dialog) { dialog->findChild<QPushButton *>(QStringLiteral("btCancel"))->click(); });
    control<QPushButton>("connectbtn")->click();

    QVERIFY(onlyConnectButtonEnabled());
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
    const QString missing = m_demo.filePath(QStringLiteral("missing"));
    whenDialogShows([missing](QWidget *dialog) {
        auto *provider = dialog->findChild<QComboBox *>(QStringLiteral("edProvider"));
        provider->setCurrentIndex(provider->findText(QStringLiteral("SQLite")));
        dialog->findChild<QComboBox *>(QStringLiteral("edServer"))->setEditText(missing);
        dialog->findChild<QComboBox *>(QStringLiteral("edDatabase"))->setEditText(QStringLiteral("Niro12345"));
        for (int i = 0; i < 3; ++i)
            dialog->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    });
    control<QPushButton>("connectbtn")->click();

    QCOMPARE(MessageDialogs::messages().size(), 3);
    QVERIFY(onlyConnectButtonEnabled());
    QVERIFY(!m_window->connection());
    QCOMPARE(m_window->context().madrese, 0);
}

// A database that opens but is no school database of its family: the error
// is shown, the tabs stay disabled, the kind and code found in the name stay.
void MainWindowTest::failureAfterConnecting_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("no tables") << QStringLiteral("Niro777") << QString() << 2 << QStringLiteral("777");
    QTest::newRow("code that is no number") << QStringLiteral("NiroTest")
                                            << QStringLiteral("'Test' is not a valid integer value") << 0
                                            << QStringLiteral("Test");
}

void MainWindowTest::failureAfterConnecting()
{
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QTemporaryDir folder;
    QFile empty(folder.filePath(database + QStringLiteral(".sqlite")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();

    connectThroughDialog(folder.path(), database);

    QCOMPARE(MessageDialogs::messages().size(), 1);
    if (!message.isEmpty())
        QCOMPARE(MessageDialogs::lastMessage(), message);
    QVERIFY(onlyConnectButtonEnabled());
    QCOMPARE(m_window->context().madrese, kind);
    QCOMPARE(m_window->context().schCode, code);
    QCOMPARE(control<QLabel>("schlbl")->text(), QStringLiteral("----"));
}

SABT_TEST(MainWindowTest)
#include "tst_mainwindow.moc"
