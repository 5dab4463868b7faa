/*
 * Checks the connection dialog's keyboard handling and its refusal of impossible port numbers. Key
 * presses are sent to whichever widget has the focus, so these tests need a shown and active
 * window, and the widget is looked up again for each press. Settings and messages are isolated for
 * every test function and data row, while one school file is shared for the connection that
 * succeeds. Refusing a port is immediate and can be checked right after the click; real attempts
 * are awaited.
 */
#include "support/TestRegistry.h"

#include "DialogControls.h"
#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"
#include "connect/SchoolConnection.h"
#include "support/HandMadeSchool.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QPushButton>
#include <QTemporaryDir>

using namespace sabt;
using namespace sabt::test;

// The connection dialog from the keyboard: Tab in reading order, Enter on the
// focused button, Esc, and what a port box that holds no port says.
class ConnectDialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void portThatIsNoPortIsNotCounted_data();
    void portThatIsNoPortIsNotCounted();
    void tabFollowsTheRightToLeftOrder_data();
    void tabFollowsTheRightToLeftOrder();
    void enterPressesTheFocusedButton();

private:
    // Holds one database that opens. The path "missing" inside it must stay absent, as the
    // attempts meant to fail use it.
    QTemporaryDir m_schools;
    std::unique_ptr<QTemporaryDir> m_store;
};

void ConnectDialogKeysTest::initTestCase()
{
    QVERIFY(m_schools.isValid());
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("Niro12345.sqlite")), Family::Niro)
        .school(12345, QStringLiteral("هنرستان"))
        .current(95, 1);
}

// Runs before each data row as well, so every row starts without saved settings and the message
// counts begin at its own first message.
void ConnectDialogKeysTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

void ConnectDialogKeysTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

// "0" and "65536" are the nearest values on either side of the range 1 to 65535. "12a" makes sure
// that leading digits are not accepted as port 12.
void ConnectDialogKeysTest::portThatIsNoPortIsNotCounted_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("digits and a letter") << QStringLiteral("12a");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("beyond 65535") << QStringLiteral("65536");
    QTest::newRow("negative") << QStringLiteral("-1");
}

// The program's own sentence, with the typed text isolated left to right;
// the focus goes to the port box and no attempt is counted.
void ConnectDialogKeysTest::portThatIsNoPortIsNotCounted()
{
    QFETCH(QString, typed);
    ConnectDialog dialog;
    dialog.show();
    auto *port = control<QLineEdit>(&dialog, "edPort");
    auto *server = control<QComboBox>(&dialog, "edServer");
    typeInto(server, QStringLiteral("127.0.0.1"));
    port->setText(typed);
    auto *connectButton = control<QPushButton>(&dialog, "btConnect");
    // As many clicks as there are attempts: if a refused port counted as one, the dialog would be
    // closed after this loop. No wait is needed, because the port is refused before connecting
    // begins.
    for (int i = 0; i < ConnectDialog::retryCount; ++i)
        connectButton->click();
    QVERIFY(!dialog.isConnecting());
    QCOMPARE(MessageDialogs::messages().size(), ConnectDialog::retryCount);
    QCOMPARE(MessageDialogs::lastMessage(),
        QStringLiteral("پورت بايد عددي از 1 تا 65535 باشد؛ «%1» چنين عددي نيست.").arg(leftToRight(typed)));
    QCOMPARE(dialog.focusWidget(), port);
    QVERIFY(dialog.isVisible());

    // From here the attempts are real and fail on the missing folder. With three allowed, two must
    // leave the dialog open and the third must close it, which shows that the earlier refusals
    // used up none.
    chooseSqlite(&dialog, m_schools.filePath(QStringLiteral("missing")), QStringLiteral("Niro12345"));
    for (int i = 0; i < ConnectDialog::retryCount - 1; ++i) {
        connectButton->click();
        // Each attempt has to end before the next click, or the clicks would not count as separate
        // attempts.
        QTRY_VERIFY(!dialog.isConnecting());
    }
    QVERIFY(dialog.isVisible());
    connectButton->click();
    QTRY_VERIFY(!dialog.isVisible());
}

// Each row lists the stops that can take the focus in that state. Disabled or hidden controls are
// missing from it: the user name and password under Windows authentication, and the port under
// SQLite.
void ConnectDialogKeysTest::tabFollowsTheRightToLeftOrder_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("authentication");
    QTest::addColumn<QStringList>("order");
    const QString sqlServer = QStringLiteral("SQL Server");
    QTest::newRow("SQL Server, Windows authentication")
        << sqlServer << 0
        << QStringList { QStringLiteral("edProvider"), QStringLiteral("edServer"),
               QStringLiteral("edDatabase"), QStringLiteral("edPort"), QStringLiteral("edAuthentication"),
               QStringLiteral("btConnect"), QStringLiteral("btCancel") };
    QTest::newRow("SQL Server login")
        << sqlServer << 1
        << QStringList { QStringLiteral("edProvider"), QStringLiteral("edServer"),
               QStringLiteral("edDatabase"), QStringLiteral("edPort"), QStringLiteral("edAuthentication"),
               QStringLiteral("edUserName"), QStringLiteral("edPassword"), QStringLiteral("btConnect"),
               QStringLiteral("btCancel") };
    // The folder button sits left of the server box: after it, not before.
    QTest::newRow("SQLite") << QStringLiteral("SQLite") << 0
                            << QStringList { QStringLiteral("edProvider"), QStringLiteral("edServer"),
                                   QStringLiteral("btBrowse"), QStringLiteral("edDatabase"),
                                   QStringLiteral("btConnect"), QStringLiteral("btCancel") };
}

// Tab walks the controls as a right-to-left reader reads them, every stop a
// control, and comes round to the first; Shift+Tab walks back.
void ConnectDialogKeysTest::tabFollowsTheRightToLeftOrder()
{
    QFETCH(QString, provider);
    QFETCH(int, authentication);
    QFETCH(QStringList, order);
    ConnectDialog dialog;
    auto *providerBox = control<QComboBox>(&dialog, "edProvider");
    providerBox->setCurrentIndex(providerBox->findText(provider));
    control<QComboBox>(&dialog, "edAuthentication")->setCurrentIndex(authentication);
    // Without an active window QApplication::focusWidget() is null, and there would be nothing to
    // send the keys to.
    QVERIFY(showActive(dialog));
    providerBox->setFocus();

    QStringList walked { focusedName() };
    // One press for each stop gives one name more than there are stops: seven stops give eight
    // names, the last being the first control again.
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << focusedName();
    }
    QCOMPARE(walked, order + QStringList { order.first() });

    QStringList back { focusedName() };
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Names are put in front, so the backward walk reads forward. The first Shift+Tab from the
        // provider box reaches btCancel, which lands just before it, and the finished list equals
        // the one from the forward walk.
        back.prepend(focusedName());
    }
    QCOMPARE(back, order + QStringList { order.first() });
}

// Enter presses the button that has the focus (Space is not the only way);
// in a box it presses the connect button; Escape closes.
void ConnectDialogKeysTest::enterPressesTheFocusedButton()
{
    {
        ConnectDialog dialog;
        chooseSqlite(&dialog, QString(), QString());
        QVERIFY(showActive(dialog));
        control<QPushButton>(&dialog, "btBrowse")->setFocus();
        // The folder has to be set before the key press, since the press opens the folder question
        // at once.
        MessageDialogs::setNextFolder(m_schools.path());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(control<QComboBox>(&dialog, "edServer")->currentText(), m_schools.path());
        // Enter on the folder button must do only that button's work and neither connect nor
        // close.
        QVERIFY(dialog.isVisible());

        control<QPushButton>(&dialog, "btCancel")->setFocus();
        // Key_Enter is the key on the number pad and Key_Return the main one; the two buttons in
        // this block cover both.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        ConnectDialog dialog;
        chooseSqlite(&dialog, m_schools.path(), QString());
        QVERIFY(showActive(dialog));
        auto *database = control<QComboBox>(&dialog, "edDatabase");
        database->setFocus();
        // The database box was left empty, so the typed keys make up the whole name.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Niro12345"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Connecting goes on after the key press has returned, hence the wait; the cancelling
        // cases close at once and need none.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.takeConnection());
    }
    {
        ConnectDialog dialog;
        QVERIFY(showActive(dialog));
        control<QLineEdit>(&dialog, "edPort")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Covers all three dialogs above, as the messages are collected across the whole test
    // function.
    QVERIFY(MessageDialogs::messages().isEmpty());
}

SABT_TEST(ConnectDialogKeysTest)
#include "tst_connectdialogkeys.moc"
