/*
 * Drives the connection dialog through its named child controls as a user would, and checks what
 * it shows, what it leaves in the settings and how it ends. The school files are made once and
 * shared, while the settings store is new for every test function and data row, so what one saves
 * cannot reach the next. Messages are read back from MessageDialogs in its test mode. Connecting
 * and listing finish after the click or popup call has returned, so their results are awaited with
 * the QTRY_ macros, which keep the event loop running. Settings a dialog should start from must be
 * saved before it is constructed.
 */
#include "support/TestRegistry.h"

#include "DialogControls.h"

#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "support/HandMadeSchool.h"
#include "widgets/MessageDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using namespace sabt::test;

// Qt Test finds the tests through the private slots and runs them in this order: initTestCase()
// once, then init() and cleanup() around each test function and each of its data rows. A slot
// ending in _data supplies the rows of the slot it is named after. A test not declared as a
// private slot here is not run.
class ConnectDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstUseShowsTheDefaultServer();
    void escapeCancels();
    void providerEnablesTheBoxes();
    void thirdFailedAttemptCloses();
    void portBoxShowsTheSavedPort_data();
    void portBoxShowsTheSavedPort();
    void emptyPortBoxIsNoPort();
    void successIsRememberedForTheNextOpening();
    void passwordIsNeverWritten();
    void savedServerAndDatabase_data();
    void savedServerAndDatabase();
    void chosenServerIsSaved();
    void serverListIsSortedWithoutDuplicates();
    void serverListFailureKeepsEntries();
    void databaseListShowsTheFolderDatabases();
    void databaseListFailureRestoresTheCursor();

private:
    // Shared by the tests and left unchanged by them: databaseListShowsTheFolderDatabases() counts
    // its databases exactly, and the failure tests need that nothing called "missing" exists in
    // it.
    QTemporaryDir m_schools;
    // Held by pointer so that init() can put a new folder in its place; destroying a QTemporaryDir
    // also deletes the folder on disk.
    std::unique_ptr<QTemporaryDir> m_store;
};

// Makes three databases of different families. Only the Niro one gets a school and a current year,
// as it is the one the tests connect to.
void ConnectDialogTest::initTestCase()
{
    QVERIFY(m_schools.isValid());
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("Niro12345.sqlite")), Family::Niro)
        .school(12345, QStringLiteral("هنرستان"))
        .current(95, 1);
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("Tosifi123.sqlite")), Family::Tosifi);
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("kelvaro_d12345.sqlite")), Family::Companion);
    // Opening for writing is enough to create this file. It is the fourth file in the folder, and
    // the database list must still come to three entries.
    QFile notes(m_schools.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
}

void ConnectDialogTest::init()
{
    // The folder has to exist before its path is handed to the settings in the next step.
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

// Qt Test calls this after a failed test too, so the test mode and the folder never outlast their
// test. The dialogs are local to the test functions and are already destroyed here.
void ConnectDialogTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

// Nothing has been saved in the new store, so the values seen here are the dialog's own defaults.
// The dialog is not shown: its controls are filled and enabled by the constructor alone.
void ConnectDialogTest::firstUseShowsTheDefaultServer()
{
    ConnectDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("TfmMyConnect"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("اتصال به پايگاه"));
    QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(control<QComboBox>(&dialog, "edProvider")->currentText(), QStringLiteral("SQL Server"));
    // Windows: the local SQL Server Express with Windows authentication.
    // Elsewhere these cannot work: the local server by its address, with an
    // SQL Server login.
#ifdef Q_OS_WIN
    QCOMPARE(control<QComboBox>(&dialog, "edServer")->currentText(), QStringLiteral(".\\sqlexpress"));
    // Says whether the default is an SQL Server login. It decides three checks below: index 1
    // rather than 0 in the authentication box, and the user name and password boxes being enabled.
    const bool login = false;
#else
    QCOMPARE(control<QComboBox>(&dialog, "edServer")->currentText(), QStringLiteral("127.0.0.1"));
    const bool login = true;
#endif
    QCOMPARE(control<QComboBox>(&dialog, "edAuthentication")->currentIndex(), login ? 1 : 0);
    QCOMPARE(control<QComboBox>(&dialog, "edDatabase")->currentText(), QStringLiteral("master"));
    QCOMPARE(control<QComboBox>(&dialog, "edServer")->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(control<QComboBox>(&dialog, "edServer")->maxVisibleItems(), 10);
    // Text and placeholder are checked apart because a placeholder is only drawn and never becomes
    // text: the box shows 1433 but still counts as empty.
    QCOMPARE(control<QLineEdit>(&dialog, "edPort")->text(), QString());
    QCOMPARE(control<QLineEdit>(&dialog, "edPort")->placeholderText(), QStringLiteral("1433"));
    QCOMPARE(control<QLineEdit>(&dialog, "edUserName")->isEnabled(), login);
    QCOMPARE(control<QLineEdit>(&dialog, "edPassword")->isEnabled(), login);
    QCOMPARE(dialog.font().pixelSize(), 11);
    QVERIFY(dialog.font().families().contains(QStringLiteral("B Titr")));
    const QList<std::pair<const char *, QString>> labels = {
        { "lbServer", QStringLiteral("سرور") },
        { "lbDatabase", QStringLiteral("نام پايگاه") },
        { "lbProvider", QStringLiteral("نوع پايگاه") },
        { "lbPort", QStringLiteral("پورت") },
        { "lbUserName", QStringLiteral("نام كاربري") },
        { "lbPassword", QStringLiteral("پسورد") },
    };
    for (const auto &[name, text] : labels) {
        const QLabel *label = control<QLabel>(&dialog, name);
        QCOMPARE(label->text(), text);
        // The label's name is passed as the message so that a failure inside the loop tells which
        // label it was.
        QVERIFY2(label->font().bold() && label->font().italic(), name);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    }
    // These two boxes set their own font, Tahoma, instead of taking over the dialog's.
    for (const char *name : { "edServer", "edDatabase" }) {
        const auto *box = control<QComboBox>(&dialog, name);
        QVERIFY2(box->isEditable(), name);
        QVERIFY2(box->font().bold() && box->font().pixelSize() == 11, name);
        QVERIFY2(box->font().families().contains(QStringLiteral("Tahoma")), name);
    }
    QCOMPARE(control<QPushButton>(&dialog, "btConnect")->text(), QStringLiteral("اتصال"));
    QVERIFY(control<QPushButton>(&dialog, "btConnect")->isDefault());
    QCOMPARE(control<QPushButton>(&dialog, "btCancel")->text(), QStringLiteral("انصراف"));
}

void ConnectDialogTest::escapeCancels()
{
    // Saved beforehand so that an unwanted write shows: cancelling has to leave "old" in place,
    // whereas an empty store could not be told from one overwritten with empty text.
    AppSettings::instance().saveServerAndDatabase(QStringLiteral("old"), QStringLiteral("old"));
    ConnectDialog dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(MessageDialogs::messages().isEmpty());
    QCOMPARE(AppSettings::instance().savedServer(), QStringLiteral("old"));
}

// Takes one dialog through Windows authentication, SQL Server login and SQLite in turn, because
// part of what is checked is what a change of provider clears or hides.
void ConnectDialogTest::providerEnablesTheBoxes()
{
    ConnectDialog dialog;
    dialog.show();
    auto *authentication = control<QComboBox>(&dialog, "edAuthentication");
    auto *userName = control<QLineEdit>(&dialog, "edUserName");
    auto *password = control<QLineEdit>(&dialog, "edPassword");
    auto *port = control<QLineEdit>(&dialog, "edPort");
    auto *browse = control<QPushButton>(&dialog, "btBrowse");

    // The server box lines up with the database box, beside the folder
    // button when that is shown.
    auto *server = control<QComboBox>(&dialog, "edServer");
    auto *database = control<QComboBox>(&dialog, "edDatabase");
    // Measures anew on each call, as the layout changes during the test. A server box from 60 to
    // 200 with a visible button from 10 to 55 gives 10 and 200; with the button hidden it gives 60
    // and 200.
    const auto serverRowSpan = [&] {
        QRect span = server->geometry();
        if (browse->isVisible())
            span = span.united(browse->geometry());
        return std::pair(span.left(), span.right());
    };
    QCOMPARE(serverRowSpan(), std::pair(database->geometry().left(), database->geometry().right()));

    // Index 1 is the SQL Server login, the choice that needs a user name and a password.
    authentication->setCurrentIndex(1);
    QVERIFY(userName->isEnabled());
    QVERIFY(password->isEnabled());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!browse->isVisible());
    userName->setText(QStringLiteral("sa"));
    // Filled in so that the later check for an empty password shows that the change to SQLite
    // cleared it, not that it had been empty all along.
    password->setText(QStringLiteral("secret"));

    // SQLite: a folder with a browse button; no port, no login.
    chooseSqlite(&dialog, QString(), QString());
    QVERIFY(!port->isEnabled());
    QVERIFY(port->text().isEmpty());
    QVERIFY(!userName->isEnabled());
    QVERIFY(password->text().isEmpty());
    QVERIFY(browse->isVisible());
    // Qt lays out again through posted events. Without handling them here, the geometry read next
    // could still be from before the folder button appeared.
    QCoreApplication::processEvents();
    QCOMPARE(serverRowSpan(), std::pair(database->geometry().left(), database->geometry().right()));
    // The answer to the folder question must be waiting before the click, because click() runs the
    // button's handler before it returns.
    MessageDialogs::setNextFolder(m_schools.path());
    browse->click();
    QCOMPARE(control<QComboBox>(&dialog, "edServer")->currentText(), m_schools.path());
}

void ConnectDialogTest::thirdFailedAttemptCloses()
{
    ConnectDialog dialog;
    dialog.show();
    // The folder does not exist, so opening fails on every attempt without a server being needed.
    chooseSqlite(&dialog, m_schools.filePath(QStringLiteral("missing")), QStringLiteral("Niro12345"));
    auto *connectButton = control<QPushButton>(&dialog, "btConnect");
    for (int attempt = 1; attempt <= ConnectDialog::retryCount; ++attempt) {
        QVERIFY(dialog.isVisible());
        connectButton->click();
        // The message count doubles as the attempt counter: with three attempts it must reach 1, 2
        // and 3. Waiting for it also ensures one attempt has ended before the next click.
        QTRY_COMPARE(MessageDialogs::messages().size(), attempt);
        QVERIFY(!MessageDialogs::lastMessage().isEmpty());
    }
    // Checked without waiting: once the last message has been seen, the dialog must already be
    // closed.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // A dialog that closed on failure hands out an empty pointer.
    QVERIFY(!dialog.takeConnection());
}

void ConnectDialogTest::portBoxShowsTheSavedPort_data()
{
    QTest::addColumn<int>("savedPort");
    QTest::addColumn<QString>("shown");
    // Port 0 in the settings stands for no port and must appear as an empty box, not as "0".
    QTest::newRow("no port: empty") << 0 << QString();
    QTest::newRow("a port") << 1500 << QStringLiteral("1500");
}

// The box shows a saved port and nothing without one; the placeholder names
// the default port. Leaving SQLite for SQL Server again writes nothing into
// the box either.
void ConnectDialogTest::portBoxShowsTheSavedPort()
{
    QFETCH(int, savedPort);
    QFETCH(QString, shown);
    ConnectionSettings saved;
    saved.server = QStringLiteral("127.0.0.1");
    saved.port = savedPort;
    // Must come before the dialog is constructed, as the port is expected in the box without the
    // dialog being shown.
    AppSettings::instance().rememberConnection(saved);

    ConnectDialog dialog;
    auto *port = control<QLineEdit>(&dialog, "edPort");
    QVERIFY(port->isEnabled());
    QCOMPARE(port->text(), shown);
    QCOMPARE(port->placeholderText(), QStringLiteral("1433"));

    auto *provider = control<QComboBox>(&dialog, "edProvider");
    // Choosing by text keeps the test independent of the order of the providers in the box.
    provider->setCurrentIndex(provider->findText(QStringLiteral("SQLite")));
    QVERIFY(port->text().isEmpty());
    provider->setCurrentIndex(provider->findText(QStringLiteral("SQL Server")));
    QVERIFY(port->isEnabled());
    // The same for both rows: a saved 1500 was cleared by the change to SQLite and does not come
    // back.
    QCOMPARE(port->text(), QString());
}

// An empty box is no error of its own: each attempt goes to the server (on
// the default port) and fails there, so the third closes the dialog.
void ConnectDialogTest::emptyPortBoxIsNoPort()
{
    ConnectDialog dialog;
    dialog.show();
    typeInto(control<QComboBox>(&dialog, "edServer"), QStringLiteral("127.0.0.1"));
    control<QComboBox>(&dialog, "edAuthentication")->setCurrentIndex(1);
    control<QLineEdit>(&dialog, "edUserName")->setText(QStringLiteral("nobody"));
    control<QLineEdit>(&dialog, "edPassword")->setText(QStringLiteral("wrong"));
    control<QLineEdit>(&dialog, "edPort")->clear();
    auto *connectButton = control<QPushButton>(&dialog, "btConnect");
    for (int attempt = 1; attempt <= ConnectDialog::retryCount; ++attempt) {
        QVERIFY(dialog.isVisible());
        connectButton->click();
        // The wait is longer than the five seconds QTRY_COMPARE allows, since a login attempt to a
        // server may take more time to fail.
        QTRY_COMPARE_WITH_TIMEOUT(MessageDialogs::messages().size(), attempt, 15000);
        // The word looked for is the one on the port label. The program's own complaint about a
        // bad port contains it, so its absence shows that the failure came from connecting.
        QVERIFY2(!MessageDialogs::lastMessage().contains(QStringLiteral("پورت")),
            qPrintable(MessageDialogs::lastMessage()));
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// The inner block destroys the first dialog before the second is made, so the second can know the
// values only from the settings.
void ConnectDialogTest::successIsRememberedForTheNextOpening()
{
    {
        ConnectDialog dialog;
        dialog.show();
        chooseSqlite(&dialog, m_schools.path(), QStringLiteral("Niro12345"));
        control<QPushButton>(&dialog, "btConnect")->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // Ownership passes to the test here, and the connection is closed with the pointer at the
        // end of the block.
        const std::unique_ptr<SchoolConnection> opened = dialog.takeConnection();
        QVERIFY(opened);
        QCOMPARE(opened->databaseName(), QStringLiteral("Niro12345"));
        QVERIFY(MessageDialogs::messages().isEmpty());
    }
    ConnectDialog next;
    QCOMPARE(control<QComboBox>(&next, "edProvider")->currentText(), QStringLiteral("SQLite"));
    QCOMPARE(control<QComboBox>(&next, "edServer")->currentText(), m_schools.path());
    QCOMPARE(control<QComboBox>(&next, "edDatabase")->currentText(), QStringLiteral("Niro12345"));
}

// An SQL Server login to a closed port on this machine fails; the password
// typed for it appears in no settings file.
void ConnectDialogTest::passwordIsNeverWritten()
{
    // An unusual text, so that finding its bytes in a settings file could not be a coincidence.
    const QString password = QStringLiteral("Pw-never-stored-7391");
    {
        ConnectDialog dialog;
        dialog.show();
        typeInto(control<QComboBox>(&dialog, "edServer"), QStringLiteral("127.0.0.1"));
        control<QLineEdit>(&dialog, "edPort")->setText(QStringLiteral("1"));
        control<QComboBox>(&dialog, "edAuthentication")->setCurrentIndex(1);
        control<QLineEdit>(&dialog, "edUserName")->setText(QStringLiteral("sa"));
        control<QLineEdit>(&dialog, "edPassword")->setText(password);
        control<QPushButton>(&dialog, "btConnect")->click();
        QTRY_COMPARE(MessageDialogs::messages().size(), 1);
        QVERIFY(dialog.isVisible());
        // A successful connection follows the failed one so that there are settings on disk to
        // search. The same dialog is used, which held the password a moment ago.
        chooseSqlite(&dialog, m_schools.path(), QStringLiteral("Niro12345"));
        control<QPushButton>(&dialog, "btConnect")->click();
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QDirIterator files(m_store->path(), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw bytes are searched, so the password would be found under whatever key it had
        // been stored.
        QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
        ++seen;
    }
    // Without this check the test would also pass when no file had been written and the loop had
    // looked at nothing.
    QVERIFY(seen > 0);
    ConnectDialog next;
    QVERIFY(control<QLineEdit>(&next, "edPassword")->text().isEmpty());
}

// "dbase" is the database chosen from the list, or empty text when the name
// shown was typed or changed after choosing. Where the settings cannot be
// written, nothing is saved and the connection still opens.
void ConnectDialogTest::savedServerAndDatabase_data()
{
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("typedAfter");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("opens");
    // Only this row expects a saved name. In the row with "x" the box ends up holding
    // "Niro12345x", which matches no file, so the connection fails as well.
    QTest::newRow("chosen from the list") << true << QString() << true << QStringLiteral("Niro12345") << true;
    QTest::newRow("typed") << false << QStringLiteral("Niro12345") << true << QString() << true;
    QTest::newRow("chosen, then changed") << true << QStringLiteral("x") << true << QString() << false;
    QTest::newRow("settings not writable") << true << QString() << false << QString() << true;
}

void ConnectDialogTest::savedServerAndDatabase()
{
    QFETCH(bool, choose);
    QFETCH(QString, typedAfter);
    QFETCH(bool, writable);
    QFETCH(QString, expected);
    QFETCH(bool, opens);
    if (writable) {
        // Old values make the rows that expect empty text meaningful: they pass only if connecting
        // has overwritten "old" with nothing.
        AppSettings::instance().saveServerAndDatabase(QStringLiteral("old"), QStringLiteral("old"));
    } else {
        // The system settings' folder cannot be made: a file has its name.
        QFile blocker(m_store->filePath(QStringLiteral("system")));
        // The file is created by opening it and stays on disk after the QFile is destroyed at the
        // end of this block.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    ConnectDialog dialog;
    dialog.show();
    chooseSqlite(&dialog, m_schools.path(), QString());
    auto *database = control<QComboBox>(&dialog, "edDatabase");
    if (choose) {
        // Opening the list is what fetches the names, and they arrive later, so the index can be
        // looked up only after the wait.
        database->showPopup();
        QTRY_VERIFY(database->findText(QStringLiteral("Niro12345")) >= 0);
        database->hidePopup();
        database->setCurrentIndex(database->findText(QStringLiteral("Niro12345")));
    }
    // Keys go in at the end of the text: "x" after a chosen name changes it, the full name goes
    // into a box left empty, and an empty string types nothing.
    QTest::keyClicks(database->lineEdit(), typedAfter);
    control<QPushButton>(&dialog, "btConnect")->click();
    // Waits for the attempt to end, not for a result, because a failed first attempt leaves the
    // dialog open.
    QTRY_VERIFY(!dialog.isConnecting());

    QCOMPARE(AppSettings::instance().savedServer(), QString()); // the folder was typed
    QCOMPARE(AppSettings::instance().savedDatabase(), expected);
    QCOMPARE(dialog.result() == QDialog::Accepted, opens);
    // A message appears exactly when the connection does not open; settings that cannot be written
    // must therefore raise none.
    QCOMPARE(MessageDialogs::messages().isEmpty(), opens);
}

// A server chosen from the list is saved by name, even when connecting to it
// then fails (a closed port on this machine).
void ConnectDialogTest::chosenServerIsSaved()
{
    // The second argument supplies the server names, so the test does not depend on what the
    // network would answer.
    ConnectDialog dialog(nullptr, [] { return QStringList { QStringLiteral("127.0.0.1") }; });
    dialog.show();
    auto *server = control<QComboBox>(&dialog, "edServer");
    server->showPopup();
    QTRY_COMPARE(server->count(), 1);
    server->hidePopup();
    server->setCurrentIndex(0);
    control<QLineEdit>(&dialog, "edPort")->setText(QStringLiteral("1"));
    control<QPushButton>(&dialog, "btConnect")->click();
    QTRY_COMPARE(MessageDialogs::messages().size(), 1);
    QCOMPARE(AppSettings::instance().savedServer(), QStringLiteral("127.0.0.1"));
    // The database name in the box was not chosen from a list, so it is saved as empty text while
    // the server is saved by name.
    QCOMPARE(AppSettings::instance().savedDatabase(), QString());
}

// Four names go in and three come out: "b\X" and "B\x" differ only in case and count as one, and
// the rest are ordered A, b, c.
void ConnectDialogTest::serverListIsSortedWithoutDuplicates()
{
    ConnectDialog dialog(nullptr, [] {
        return QStringList { QStringLiteral("b\\X"), QStringLiteral("A\\y"), QStringLiteral("B\\x"),
            QStringLiteral("c") };
    });
    dialog.show();
    auto *server = control<QComboBox>(&dialog, "edServer");
    server->showPopup();
    QTRY_COMPARE(server->count(), 3);
    server->hidePopup();
    QCOMPARE(server->itemText(0), QStringLiteral("A\\y"));
    // Compared in lower case because either spelling of the duplicate may be the one that is kept.
    QCOMPARE(server->itemText(1).toLower(), QStringLiteral("b\\x"));
    QCOMPARE(server->itemText(2), QStringLiteral("c"));
    // Filling the list must not select an entry: the box still shows the server it had before.
    QCOMPARE(server->currentText(), AppSettings::instance().lastConnection().server);
}

void ConnectDialogTest::serverListFailureKeepsEntries()
{
    // Declared before the dialog because the function given to it holds a reference to this
    // counter; locals are destroyed in reverse order, so the counter outlives the dialog.
    int calls = 0;
    ConnectDialog dialog(nullptr, [&calls]() -> QStringList {
        if (++calls > 1)
            throw Error(QStringLiteral("no answer"));
        return { QStringLiteral("HOST\\ONE") };
    });
    dialog.show();
    auto *server = control<QComboBox>(&dialog, "edServer");
    server->showPopup();
    QTRY_COMPARE(server->count(), 1);
    server->hidePopup();
    // Opening the list a second time asks again, and this second call throws. The text of the
    // Error must arrive as the message shown.
    server->showPopup();
    QTRY_COMPARE(MessageDialogs::lastMessage(), QStringLiteral("no answer"));
    QCOMPARE(server->count(), 1);
    QCOMPARE(server->itemText(0), QStringLiteral("HOST\\ONE"));
}

void ConnectDialogTest::databaseListShowsTheFolderDatabases()
{
    ConnectDialog dialog;
    dialog.show();
    // "typed" names no file in the folder, so finding it unchanged at the end shows that the list
    // did not replace the user's text.
    chooseSqlite(&dialog, m_schools.path(), QStringLiteral("typed"));
    auto *database = control<QComboBox>(&dialog, "edDatabase");
    database->showPopup();
    // Checked straight after the call, while the list is still being fetched: the waiting cursor
    // has to be set by then.
    QVERIFY(QApplication::overrideCursor());
    QTRY_COMPARE(database->count(), 3);
    database->hidePopup();
    // Collected in the order of the box, without sorting here. An order by character code would
    // put "kelvaro_d12345" last, since capitals come before small letters.
    QStringList entries;
    for (int i = 0; i < database->count(); ++i)
        entries.append(database->itemText(i));
    // The folder's database files by name without extension, sorted without
    // regard to case; its other files are no databases.
    QCOMPARE(entries,
        QStringList(
            { QStringLiteral("kelvaro_d12345"), QStringLiteral("Niro12345"), QStringLiteral("Tosifi123") }));
    QCOMPARE(database->currentText(), QStringLiteral("typed"));
    QVERIFY(!QApplication::overrideCursor());
}

// First fills the list from a good folder, then points the dialog at a missing one, so that the
// failure has earlier entries it could wrongly discard.
void ConnectDialogTest::databaseListFailureRestoresTheCursor()
{
    ConnectDialog dialog;
    dialog.show();
    chooseSqlite(&dialog, m_schools.path(), QString());
    auto *database = control<QComboBox>(&dialog, "edDatabase");
    database->showPopup();
    QTRY_VERIFY(database->count() > 0);
    database->hidePopup();
    // Kept for comparison: after the failure the box must still hold this many entries.
    const int listed = database->count();

    typeInto(control<QComboBox>(&dialog, "edServer"), m_schools.filePath(QStringLiteral("missing")));
    database->showPopup();
    QTRY_COMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(!database->view()->isVisible());
    QCOMPARE(database->count(), listed);
    // The override cursor belongs to the whole application, so one left behind would stay over
    // every window after the failure.
    QVERIFY(!QApplication::overrideCursor());
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file:
// its generated code must be compiled where the class is visible.
SABT_TEST(ConnectDialogTest)
#include "tst_connectdialog.moc"
