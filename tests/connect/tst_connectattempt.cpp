#include "support/TestRegistry.h"

#include "DialogControls.h"
#include "connect/AppSettings.h"
#include "connect/BackgroundCall.h"
#include "connect/ConnectDialog.h"
#include "connect/SchoolConnection.h"
#include "db/SqliteConnection.h"
#include "support/HandMadeSchool.h"
#include "widgets/MessageDialogs.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <future>

using namespace sabt;
using namespace sabt::test;

// A connection attempt runs off the window's thread: the window goes on, the
// attempt can be cancelled, and a cancelled one leaves nothing behind.
class ConnectAttemptTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelWhileNothingAnswers();
    void cancelledAttemptClosesItsLateConnection();
    void closingWhileConnectingCloses();

private:
    QTemporaryDir m_schools;
    std::unique_ptr<QTemporaryDir> m_store;
};

void ConnectAttemptTest::initTestCase()
{
    QVERIFY(m_schools.isValid());
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("Niro12345.sqlite")), Family::Niro)
        .school(12345, QStringLiteral("هنرستان"))
        .current(95, 1);
}

void ConnectAttemptTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

void ConnectAttemptTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

// Connecting to a port that takes the connection and never answers: the
// dialog says it is connecting, the window goes on (a timer fires, the dialog
// repaints), and Esc ends the attempt at once. The cancelled attempt is not
// counted, shows nothing when its thread ends, and leaves no connection.
void ConnectAttemptTest::cancelWhileNothingAnswers()
{
    auto silent = std::make_unique<QTcpServer>();
    QVERIFY(silent->listen(QHostAddress::LocalHost, 0));
    // A driver that goes to the network: Windows' default one may be missing
    // (under Wine), and the attempt would then end at once.
    ConnectionSettings defaults = AppSettings::instance().newConnection();
    defaults.odbcDriver = QStringLiteral("FreeTDS");
    AppSettings::instance().setConnectionDefaults(defaults);
    ConnectDialog dialog;
    QVERIFY(showActive(dialog));
    typeInto(control<QComboBox>(&dialog, "edServer"), QStringLiteral("127.0.0.1"));
    control<QLineEdit>(&dialog, "edPort")->setText(QString::number(silent->serverPort()));
    control<QComboBox>(&dialog, "edAuthentication")->setCurrentIndex(1);
    control<QLineEdit>(&dialog, "edUserName")->setText(QStringLiteral("sa"));
    control<QLineEdit>(&dialog, "edPassword")->setText(QStringLiteral("unanswered"));

    control<QPushButton>(&dialog, "btConnect")->click();
    QVERIFY(dialog.isConnecting());
    QVERIFY(!control<QLabel>(&dialog, "lbStatus")->text().isEmpty());
    QVERIFY(control<QProgressBar>(&dialog, "pbConnecting")->isVisible());
    QVERIFY(!control<QPushButton>(&dialog, "btConnect")->isEnabled());
    QVERIFY(!control<QComboBox>(&dialog, "edServer")->isEnabled());
    QCOMPARE(focusedName(), QStringLiteral("btCancel"));

    bool fired = false;
    QTimer::singleShot(50, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    int paints = 0;
    struct PaintCounter : QObject {
        int &count;
        explicit PaintCounter(int &counted)
            : count(counted)
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    dialog.installEventFilter(&counter);
    dialog.update();
    QTRY_VERIFY(paints > 0);
    dialog.removeEventFilter(&counter);
    QVERIFY(dialog.isConnecting());

    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(clock.elapsed() < 500);
    QVERIFY(!dialog.isConnecting());
    QVERIFY(dialog.isVisible());
    QVERIFY(control<QPushButton>(&dialog, "btConnect")->isEnabled());
    QVERIFY(control<QLabel>(&dialog, "lbStatus")->text().isEmpty());
    QCOMPARE(focusedName(), QStringLiteral("btConnect"));

    // The attempt's thread ends when the port closes; what it brings is dropped.
    silent.reset();
    QTRY_COMPARE_WITH_TIMEOUT(background::running(), 0, 15000);
    QCoreApplication::processEvents();
    QVERIFY(MessageDialogs::messages().isEmpty());
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.takeConnection());

    // Three failures still close the dialog: the cancelled attempt was not one.
    chooseSqlite(&dialog, m_schools.filePath(QStringLiteral("missing")), QStringLiteral("Niro12345"));
    for (int attempt = 1; attempt <= ConnectDialog::retryCount; ++attempt) {
        QVERIFY(dialog.isVisible());
        control<QPushButton>(&dialog, "btConnect")->click();
        QTRY_COMPARE(MessageDialogs::messages().size(), attempt);
    }
    QVERIFY(!dialog.isVisible());
}

namespace {

// A connection that tells on which thread it was closed.
class WatchedConnection : public db::SqliteConnection {
public:
    explicit WatchedConnection(std::promise<QThread *> &closed)
        : db::SqliteConnection(QStringLiteral(":memory:"))
        , m_closed(closed)
    { }
    ~WatchedConnection() override { m_closed.set_value(QThread::currentThread()); }

private:
    std::promise<QThread *> &m_closed;
};

} // namespace

// An attempt cancelled before its connection opened: the connection that
// opens afterwards is closed on the attempt's own thread, never handed to the
// dialog, and the next attempt works.
void ConnectAttemptTest::cancelledAttemptClosesItsLateConnection()
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<QThread *> closed;
    auto closedOn = closed.get_future();
    int opened = 0;
    ConnectDialog dialog(nullptr, ConnectDialog::defaultServerLister(),
        [&](const ConnectionSettings &) -> std::unique_ptr<SchoolConnection> {
            if (++opened == 1) {
                released.wait();
                return std::make_unique<SchoolConnection>(std::make_unique<WatchedConnection>(closed),
                    Dialect(Dialect::Kind::Sqlite), QStringLiteral("late"));
            }
            return std::make_unique<SchoolConnection>(
                std::make_unique<db::SqliteConnection>(QStringLiteral(":memory:")),
                Dialect(Dialect::Kind::Sqlite), QStringLiteral("next"));
        });
    dialog.show();
    auto *connectButton = control<QPushButton>(&dialog, "btConnect");
    connectButton->click();
    QVERIFY(dialog.isConnecting());
    control<QPushButton>(&dialog, "btCancel")->click();
    QVERIFY(!dialog.isConnecting());
    QVERIFY(dialog.isVisible());

    release.set_value();
    QCOMPARE(closedOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QVERIFY(closedOn.get() != QThread::currentThread());
    QTRY_COMPARE(background::running(), 0);
    QCoreApplication::processEvents();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.takeConnection());
    QVERIFY(MessageDialogs::messages().isEmpty());

    connectButton->click();
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    const std::unique_ptr<SchoolConnection> next = dialog.takeConnection();
    QVERIFY(next);
    QCOMPARE(next->databaseName(), QStringLiteral("next"));
}

// The window closed while connecting (the system's close, the program
// quitting) closes the dialog with Cancel, not only the attempt.
void ConnectAttemptTest::closingWhileConnectingCloses()
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ConnectDialog dialog(nullptr, ConnectDialog::defaultServerLister(),
        [released](const ConnectionSettings &) -> std::unique_ptr<SchoolConnection> {
            released.wait();
            throw Error(QStringLiteral("late"));
        });
    dialog.show();
    control<QPushButton>(&dialog, "btConnect")->click();
    QVERIFY(dialog.isConnecting());
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isConnecting());

    release.set_value();
    QTRY_COMPARE(background::running(), 0);
    QCoreApplication::processEvents();
    QVERIFY(MessageDialogs::messages().isEmpty());
}

SABT_TEST(ConnectAttemptTest)
#include "tst_connectattempt.moc"
