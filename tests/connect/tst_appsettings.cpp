/*
 * Checks what AppSettings gives on first use, what it keeps and what it must not write to disk.
 * Before each test init() points it at a fresh temporary folder, so nothing saved by one test is
 * seen by the next; the tests then write through the shared instance and read back through it or
 * from the files themselves. Two stores are involved: the program's own last connection and a
 * machine-wide server and database pair, which serves as the fallback until a connection is
 * remembered. The Windows test leaves the folder for the real registry and has to put back both
 * the values and the test store.
 */
#include "support/TestRegistry.h"

#include "connect/AppSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace sabt;

// QTest keeps data columns in QVariant, so addColumn() and QFETCH need the type declared; the
// macro must stand outside any namespace.
Q_DECLARE_METATYPE(sabt::ConnectionSettings)

class AppSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this by name before each test function, and again before each data row.
    void init();
    void firstUseValues();
    void remembersTheLastConnection_data();
    void remembersTheLastConnection();
    void connectionsStartFromTheConfiguredDriverAndTimeouts();
    void firstUseTakesTheMachineWideServerAndDatabase();
    void neverStoresThePassword();
    void savesServerAndDatabase();
    void unwritableSystemStoreIsSilentlySkipped();
#ifdef Q_OS_WIN
    void windowsKeepsThemInTheRegistrys32BitView();
#endif

private:
    // A pointer, so that init() can replace the folder; the replaced QTemporaryDir removes its
    // files as it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void AppSettingsTest::init()
{
    // The new folder is made before the old one is deleted, so the two never share a path.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppSettings::useTestStore(m_dir->path());
}

void AppSettingsTest::firstUseValues()
{
    const AppSettings &settings = AppSettings::instance();
    const ConnectionSettings last = settings.lastConnection();
    QCOMPARE(last.provider, Provider::SqlServer);
    // Windows: the local SQL Server Express with Windows authentication;
    // elsewhere, where neither works, the local server by its address with
    // an SQL Server login.
#ifdef Q_OS_WIN
    QCOMPARE(last.server, QStringLiteral(".\\sqlexpress"));
    QVERIFY(last.integratedAuth);
#else
    QCOMPARE(last.server, QStringLiteral("127.0.0.1"));
    QVERIFY(!last.integratedAuth);
#endif
    QCOMPARE(last.database, QStringLiteral("master"));
    QCOMPARE(last.port, 0);
    QVERIFY(last.userName.isEmpty());
    QCOMPARE(settings.serverBrowserAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(last.odbcDriver, QString());
    // The same 10 comes back when a negative login timeout is configured, as a later test checks.
    QCOMPARE(last.loginTimeoutSeconds, 10);
    QCOMPARE(last.queryTimeoutSeconds, 30);
    // A null QString equals an empty one, so these two pass for a missing value and for empty text
    // alike.
    QCOMPARE(settings.savedServer(), QString());
    QCOMPARE(settings.savedDatabase(), QString());
}

void AppSettingsTest::remembersTheLastConnection_data()
{
    QTest::addColumn<ConnectionSettings>("remembered");

    // The provider is not set, so this row also relies on the default of ConnectionSettings.
    ConnectionSettings login;
    login.server = QStringLiteral("SCHOOL1\\SQLEXPRESS");
    // A port other than the first-use 0, so a store that lost it would be noticed.
    login.port = 1444;
    login.database = QStringLiteral("Niro12345");
    login.integratedAuth = false;
    login.userName = QStringLiteral("staff");
    QTest::newRow("sql server login on a port") << login;

    ConnectionSettings folder;
    folder.provider = Provider::Sqlite;
    // Persian letters and a zero-width non-joiner: the path must survive storage beyond Latin-1.
    folder.server = QStringLiteral("/home/مدرسه/پایگاه‌ها");
    folder.database = QStringLiteral("Niro12345");
    QTest::newRow("sqlite folder with a persian name") << folder;
}

void AppSettingsTest::remembersTheLastConnection()
{
    QFETCH(ConnectionSettings, remembered);
    AppSettings::instance().rememberConnection(remembered);

    const ConnectionSettings read = AppSettings::instance().lastConnection();
    // Driver, timeouts and password are not compared here; the tests of the configured defaults
    // and of the password cover them.
    QCOMPARE(read.provider, remembered.provider);
    QCOMPARE(read.server, remembered.server);
    QCOMPARE(read.port, remembered.port);
    QCOMPARE(read.database, remembered.database);
    QCOMPARE(read.integratedAuth, remembered.integratedAuth);
    QCOMPARE(read.userName, remembered.userName);
}

// The window, "gui -S" and the command line all start from newConnection().
void AppSettingsTest::connectionsStartFromTheConfiguredDriverAndTimeouts()
{
    AppSettings &settings = AppSettings::instance();
    ConnectionSettings configured;
    configured.odbcDriver = QStringLiteral("ODBC Driver 17 for SQL Server");
    configured.queryTimeoutSeconds = 3;
    configured.loginTimeoutSeconds = 4;
    settings.setConnectionDefaults(configured);
    // No connection has been remembered yet, so lastConnection() too has to take its driver and
    // timeouts from the configured defaults.
    for (const ConnectionSettings &read : { settings.newConnection(), settings.lastConnection() }) {
        QCOMPARE(read.odbcDriver, QStringLiteral("ODBC Driver 17 for SQL Server"));
        QCOMPARE(read.queryTimeoutSeconds, 3);
        QCOMPARE(read.loginTimeoutSeconds, 4);
    }
    // 0 is "no limit"; a negative number is no setting.
    configured.odbcDriver.clear();
    configured.queryTimeoutSeconds = 0;
    configured.loginTimeoutSeconds = -1;
    settings.setConnectionDefaults(configured);
    // Clearing the driver takes effect: the name configured above does not linger.
    QCOMPARE(settings.newConnection().odbcDriver, QString());
    QCOMPARE(settings.newConnection().queryTimeoutSeconds, 0);
    // The -1 falls back to the first-use 10, not to the 4 configured just before.
    QCOMPARE(settings.newConnection().loginTimeoutSeconds, 10);
}

// Before any connection of its own, the dialog offers what the school
// system's programs keep machine-wide; afterwards, its own last connection.
void AppSettingsTest::firstUseTakesTheMachineWideServerAndDatabase()
{
    AppSettings &settings = AppSettings::instance();
    // Nothing is remembered at this point, which is what makes lastConnection() fall back to the
    // saved pair.
    settings.saveServerAndDatabase(QStringLiteral("SCHOOL1\\SQLEXPRESS"), QStringLiteral("Niro12345"));
    QCOMPARE(settings.lastConnection().server, QStringLiteral("SCHOOL1\\SQLEXPRESS"));
    QCOMPARE(settings.lastConnection().database, QStringLiteral("Niro12345"));

    ConnectionSettings own;
    own.server = QStringLiteral("SCHOOL2");
    own.database = QStringLiteral("Tosifi123");
    settings.rememberConnection(own);
    // The saved pair still names SCHOOL1, so this shows that the remembered connection takes
    // precedence.
    QCOMPARE(settings.lastConnection().server, QStringLiteral("SCHOOL2"));
    QCOMPARE(settings.lastConnection().database, QStringLiteral("Tosifi123"));
}

void AppSettingsTest::neverStoresThePassword()
{
    // A distinctive byte sequence, so that a match in a file can only come from the password.
    const QByteArray password("Pw-7391-hidden");
    ConnectionSettings settings;
    // A login with a user name is the kind of connection that carries a password.
    settings.integratedAuth = false;
    settings.userName = QStringLiteral("staff");
    settings.password = QString::fromLatin1(password);
    AppSettings::instance().rememberConnection(settings);
    // Writes the machine-wide pair as well, so the search below covers what both kinds of saving
    // leave behind.
    AppSettings::instance().saveServerAndDatabase(QStringLiteral("SCHOOL1"), QStringLiteral("Niro12345"));

    int files = 0;
    // Subfolders are included because the system store has a folder of its own inside the test
    // folder.
    QDirIterator it(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY2(!bytes.contains(password), qPrintable(file.fileName()));
        ++files;
    }
    // With no files the loop would pass without having looked at anything.
    QVERIFY(files > 0);
    QVERIFY(AppSettings::instance().lastConnection().password.isEmpty());
}

void AppSettingsTest::savesServerAndDatabase()
{
    AppSettings &settings = AppSettings::instance();
    settings.saveServerAndDatabase(QStringLiteral("SCHOOL1\\SQLEXPRESS"), QStringLiteral("Niro12345"));
    QCOMPARE(settings.savedServer(), QStringLiteral("SCHOOL1\\SQLEXPRESS"));
    QCOMPARE(settings.savedDatabase(), QStringLiteral("Niro12345"));

    // A typed server name is saved as empty text, replacing the earlier one.
    settings.saveServerAndDatabase(QString(), QStringLiteral("Niro12345"));
    QCOMPARE(settings.savedServer(), QString());
}

void AppSettingsTest::unwritableSystemStoreIsSilentlySkipped()
{
    // The system store's folder cannot be made: a regular file has its name.
    QFile blocker(m_dir->filePath(QStringLiteral("system")));
    // Opening for writing creates the file. It has to happen before the first save, while no
    // folder has that name yet.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    AppSettings &settings = AppSettings::instance();
    settings.saveServerAndDatabase(QStringLiteral("SCHOOL1"), QStringLiteral("Niro12345"));
    // The failed save raised no error, and reading gives the same empty values as on first use.
    QCOMPARE(settings.savedServer(), QString());
    QCOMPARE(settings.savedDatabase(), QString());

    ConnectionSettings connection;
    connection.server = QStringLiteral("SCHOOL1");
    // The program's own connection is kept apart from the system store, so it is still remembered
    // while that one is blocked.
    settings.rememberConnection(connection);
    QCOMPARE(settings.lastConnection().server, QStringLiteral("SCHOOL1"));
}

#ifdef Q_OS_WIN
namespace {
// A string value of HKEY_LOCAL_MACHINE\SOFTWARE\Niro as Windows itself reads
// it in one view of the registry (RRF_SUBKEY_WOW6432KEY: the 32-bit one);
// empty when it is not there or is not a string.
QString niroValue(const wchar_t *name, DWORD view)
{
    // Room for 511 characters and the terminating null, which RegGetValueW guarantees for strings.
    // The size passed is in bytes, not characters. A longer value makes the call fail and so reads
    // as empty.
    wchar_t text[512];
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Niro", name, RRF_RT_REG_SZ | view, nullptr, text, &size)
        != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(text);
}
} // namespace

// The real stores: the registry's 32-bit view, where the school system's
// 32-bit programs read and write the two values; the 64-bit view is left
// alone.
void AppSettingsTest::windowsKeepsThemInTheRegistrys32BitView()
{
    // Creating the key, or opening it when it exists, only probes for write access. Skipping here
    // comes before the store is switched, so there is nothing to restore yet.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Niro", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
            nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        QSKIP("this account may not write under HKEY_LOCAL_MACHINE");
    RegCloseKey(key);
    // Read before anything is written, for the guard below. A value that is not there is read as
    // empty and is given back as empty text.
    const QString server = niroValue(L"server", RRF_SUBKEY_WOW6432KEY);
    const QString dbase = niroValue(L"dbase", RRF_SUBKEY_WOW6432KEY);
    // The null path leaves the test folder for the real stores.
    AppSettings::useTestStore(QString());
    AppSettings &settings = AppSettings::instance();
    // QCOMPARE and QVERIFY return from the function on failure, so the clean-up has to run from a
    // guard. The values go back first, while the real stores are still in use; with the order
    // reversed they would land in the temporary folder and the registry would keep the test's
    // names.
    const auto restore = qScopeGuard([&] {
        settings.saveServerAndDatabase(server, dbase);
        AppSettings::useTestStore(m_dir->path());
    });

    // The process id tells this run's value from one already there: process 4321 writes
    // SCHOOL-4321.
    const QString written = QStringLiteral("SCHOOL-%1").arg(GetCurrentProcessId());
    settings.saveServerAndDatabase(written, QStringLiteral("Niro12345"));
    QCOMPARE(niroValue(L"server", RRF_SUBKEY_WOW6432KEY), written);
    QCOMPARE(niroValue(L"dbase", RRF_SUBKEY_WOW6432KEY), QStringLiteral("Niro12345"));
    // The 64-bit view may hold a value of its own, so it is only required to differ from the one
    // just written.
    QVERIFY(niroValue(L"server", RRF_SUBKEY_WOW6464KEY) != written);
    // AppSettings must read from the same view that it writes to.
    QCOMPARE(settings.savedServer(), written);
}
#endif

SABT_TEST(AppSettingsTest)
#include "tst_appsettings.moc"
