/*
 * Drives the connection dialog against a real SQL Server, from filled fields and a click to the
 * open connection or the message the user reads. Tests create their own database through
 * TestDatabase and copy its settings into the dialog. The work goes on after the click, so they
 * poll with the event loop running before they look at the result. Messages are collected by
 * MessageDialogs in test mode instead of waiting for a user, and init() gives the application
 * settings a temporary store that cleanup() removes.
 */
#include "support/TestDatabase.h"
#include "support/TestRegistry.h"
#include "support/WindowDriver.h"

#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// The SQL Server provider against the test server: the connection dialog, the
// database list, and what the user sees when the server says no.
class SqlServerProviderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectsThroughTheDialog();
    void emptyPortBoxReachesTheDefaultPort();
    void databaseListShowsTheServersDatabases();
    void refusalsKeepTheDialogOpen_data();
    void refusalsKeepTheDialogOpen();

private:
    // Holds the settings store of the running test; a new directory per test keeps a remembered
    // connection from reaching the next one.
    std::unique_ptr<QTemporaryDir> m_store;
};

void SqlServerProviderTest::initTestCase()
{
    // A skip in initTestCase() skips all tests of the class, so the others can rely on a server
    // being there.
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL names no SQL Server");
}

void SqlServerProviderTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    // Must come before a dialog is created, so that the dialog works with the temporary store and
    // not with the user's own settings.
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

void SqlServerProviderTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    // Destroying the QTemporaryDir also deletes the directory and what the test saved in it.
    m_store.reset();
}

void SqlServerProviderTest::connectsThroughTheDialog()
{
    test::TestDatabase school(QStringLiteral("mssql"), QStringLiteral("Niro12345"));
    {
        // The inner block destroys the query, the connection and the dialog before the test
        // database goes away.
        ConnectDialog dialog;
        dialog.show();
        test::fillConnectDialog(&dialog, school.settings());
        dialog.findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isConnecting(), 15000);
        // Checked before the connection is taken, so that a failure prints what the server said
        // and not merely that there is no connection.
        QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
        auto connection = dialog.takeConnection();
        QVERIFY(connection);
        QCOMPARE(connection->databaseName(), school.serverName());
        QCOMPARE(connection->dialect().kind(), Dialect::Kind::SqlServer);
        // Asks the server itself which database the session is in, independently of what
        // databaseName() reports. Case is ignored because the test server may change it.
        auto q = connection->prepare(QStringLiteral("select db_name()"));
        QVERIFY(q->next());
        QCOMPARE(q->text(0).toLower(), school.serverName().toLower());
    }
}

// With the port box left empty the dialog connects to the default port and
// remembers no port.
void SqlServerProviderTest::emptyPortBoxReachesTheDefaultPort()
{
    test::TestDatabase school(QStringLiteral("mssql"), QStringLiteral("Niro12345"));
    ConnectionSettings settings = school.settings();
    if (settings.port != 1433)
        QSKIP("the test server does not listen on the default port");
    // Port 0 stands for an empty box; the check below makes sure that it is not shown as the digit
    // 0.
    settings.port = 0;
    ConnectDialog dialog;
    dialog.show();
    test::fillConnectDialog(&dialog, settings);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edPort"))->text(), QString());
    dialog.findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isConnecting(), 15000);
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(dialog.takeConnection());
    // The port actually used was 1433, but the user did not type it, so 0 has to be remembered.
    QCOMPARE(AppSettings::instance().lastConnection().port, 0);
}

void SqlServerProviderTest::databaseListShowsTheServersDatabases()
{
    test::TestDatabase school(QStringLiteral("mssql"), QStringLiteral("Tosifi123"));
    ConnectDialog dialog;
    dialog.show();
    ConnectionSettings settings = school.settings();
    // A name other than the test's database: the list must load whatever stands in the box, and
    // filling the list must not overwrite it.
    settings.database = QStringLiteral("typed");
    test::fillConnectDialog(&dialog, settings);
    auto *database = dialog.findChild<QComboBox *>(QStringLiteral("edDatabase"));
    database->showPopup();
    // The dialog shows a wait cursor while it loads the list, so its disappearance marks the end
    // of the loading.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 15000);
    database->hidePopup();
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QStringList entries;
    for (int i = 0; i < database->count(); ++i)
        entries.append(database->itemText(i));
    // The test server names its databases in lower case.
    QVERIFY2(entries.contains(school.serverName(), Qt::CaseInsensitive), qPrintable(entries.join(u',')));
    // Every SQL Server has master, which makes it a second entry to expect besides the test's own.
    QVERIFY(entries.contains(QStringLiteral("master"), Qt::CaseInsensitive));
    QStringList sorted = entries;
    // Sorting a copy with the expected rule and comparing checks the order without knowing which
    // other databases the server has.
    std::sort(sorted.begin(), sorted.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QCOMPARE(entries, sorted);
    QCOMPARE(database->currentText(), QStringLiteral("typed"));
    QVERIFY(!QApplication::overrideCursor());
}

void SqlServerProviderTest::refusalsKeepTheDialogOpen_data()
{
    QTest::addColumn<QString>("database"); // empty: the test's own
    QTest::addColumn<QString>("user"); // empty: the test server's
    QTest::addColumn<QString>("password"); // empty: the test server's
    QTest::addColumn<QString>("persian"); // the first line of the message
    // The texts are compared exactly, including the Arabic letter ي in them; retyping them with
    // the Persian ی would make the rows fail.
    const QString noDatabase = QStringLiteral("پايگاه داده اي با اين نام روي سرور نيست.");
    const QString refused = QStringLiteral("ورود به سرور پذيرفته نشد: نام کاربر يا گذرواژه نادرست است.");
    QTest::newRow("a database that does not exist")
        << QStringLiteral("Niro99999999") << QString() << QString() << noDatabase;
    QTest::newRow("a wrong password")
        << QString() << QString() << QStringLiteral("wrong-password-7") << refused;
    // An unknown user and a wrong password give the same text, so the message does not tell which
    // of the two was wrong.
    QTest::newRow("a login the server does not know")
        << QString() << QStringLiteral("nobody_here") << QStringLiteral("wrong-password-7") << refused;
}

void SqlServerProviderTest::refusalsKeepTheDialogOpen()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, persian);
    test::TestDatabase school(QStringLiteral("mssql"), QStringLiteral("Niro12345"));
    ConnectionSettings settings = school.settings();
    // Only the fields named in the row are replaced; the rest stay valid, so the refusal can have
    // just the intended cause.
    if (!database.isEmpty())
        settings.database = database;
    if (!user.isEmpty())
        settings.userName = user;
    if (!password.isEmpty())
        settings.password = password;

    ConnectDialog dialog;
    dialog.show();
    test::fillConnectDialog(&dialog, settings);
    dialog.findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    // Waits for the message itself, since that is the result expected here; exactly one may appear
    // for one attempt.
    QTRY_COMPARE_WITH_TIMEOUT(MessageDialogs::messages().size(), 1, 15000);
    const QString message = MessageDialogs::lastMessage();
    // Only the first line is fixed by the program's own wording; further lines are left open.
    QCOMPARE(message.section(QLatin1Char('\n'), 0, 0), persian);
    QVERIFY(!message.contains(settings.password));
    QVERIFY(dialog.isVisible());
    // After a refusal there must be nothing to take, while the dialog stays visible so that the
    // user can correct the entry.
    QVERIFY(!dialog.takeConnection());
}

SABT_TEST(SqlServerProviderTest)
#include "tst_sqlserverprovider.moc"
