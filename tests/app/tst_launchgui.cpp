/*
 * Runs the built program as a child process and judges it from outside, by exit status, output
 * text and the picture files it leaves. The binary comes from an environment variable, and demo
 * databases are generated once for the tests to open. All but one of the tests go through run(),
 * which gives the child a controlled environment and a temporary folder shared by the whole class,
 * so pictures go to a differently named folder for each row. The test of a second user starts its
 * own process, since it needs another account and another temporary folder.
 */
#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "demo/DemoGenerator.h"
#include "support/RunSabt.h"
#include "support/SchoolFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace sabt;

// "sabt gui" as a program: start-up, connecting at once, the screenshot.
class LaunchGuiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void screenshot_data();
    void screenshot();
    void secondUserOpensTheWindow();
    void usageNeedsNoDisplay_data();
    void usageNeedsNoDisplay();
    void serverDatabaseConnectsAtOnce();

private:
    // Runs the program on the platform (offscreen unless named) with its
    // temporary folder in m_temp.
    int run(const QStringList &arguments, QByteArray *errors = nullptr, QByteArray *output = nullptr,
        const QString &platform = QStringLiteral("offscreen"),
        const QProcessEnvironment &extra = QProcessEnvironment());

    // Both folders last as long as the test object, and so across all rows: databases are read
    // from m_demo, while m_temp collects the pictures and serves as the child's home and temporary
    // folder.
    QTemporaryDir m_demo;
    QTemporaryDir m_temp;
    QString m_binary;
};

void LaunchGuiTest::initTestCase()
{
    m_binary = qEnvironmentVariable("SABT_BINARY");
    // A skip in initTestCase skips every test of the class, so later code may take m_binary as set
    // and the demo as generated.
    if (m_binary.isEmpty())
        QSKIP("SABT_BINARY names no program");
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
}

// Returns the exit code, or -1 if the program did not start, ran over a minute or crashed. On a
// failed start or a timeout errors and output are left untouched; after a crash they are filled
// first, so a test can show what was written. Pass null for a stream that does not matter.
int LaunchGuiTest::run(const QStringList &arguments, QByteArray *errors, QByteArray *output,
    const QString &platform, const QProcessEnvironment &extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // With neither variable set, a platform that needs a display has none to connect to, even when
    // the tests run on a desktop. usageNeedsNoDisplay depends on this; offscreen works without
    // them.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
    environment.insert(QStringLiteral("TMP"), QDir::toNativeSeparators(m_temp.path()));
    environment.insert(QStringLiteral("TEMP"), QDir::toNativeSeparators(m_temp.path()));
    environment.insert(QStringLiteral("HOME"), m_temp.path());
    // Merged last, so a caller's value wins over the inherited ones and those set above.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.start(m_binary, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void LaunchGuiTest::screenshot_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<bool>("alone"); // "gui FILE" rather than "gui --db FILE"
    QTest::addColumn<QString>("folder"); // in m_temp; "file" is made a file first
    QTest::addColumn<int>("status");
    // Both levels of "a/b" are absent at first, so the program has to make the parent as well.
    QTest::newRow("Niro school, folder made")
        << QStringLiteral("Niro12345.sqlite") << false << QStringLiteral("a/b") << 0;
    QTest::newRow("Tosifi school") << QStringLiteral("Tosifi123.sqlite") << false << QStringLiteral("tosifi")
                                   << 0;
    QTest::newRow("a database file named alone")
        << QStringLiteral("Rahnamaee10002.sqlite") << true << QStringLiteral("alone") << 0;
    QTest::newRow("missing database")
        << QStringLiteral("none.sqlite") << false << QStringLiteral("none") << 1;
    QTest::newRow("missing database named alone")
        << QStringLiteral("none.sqlite") << true << QStringLiteral("none-alone") << 1;
    QTest::newRow("folder that is a file")
        << QStringLiteral("Niro12345.sqlite") << false << QStringLiteral("file") << 1;
}

void LaunchGuiTest::screenshot()
{
    QFETCH(QString, database);
    QFETCH(bool, alone);
    QFETCH(QString, folder);
    QFETCH(int, status);
    const QDir shots(m_temp.filePath(folder));
    if (folder == QLatin1String("file")) {
        QFile file(shots.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Rows share m_temp; a leftover of an earlier row would otherwise fail the check after this
    // run.
    for (const QString &left : QDir(m_temp.path()).entryList({ QStringLiteral("regopts*") }, QDir::Files))
        QFile::remove(m_temp.filePath(left));

    QByteArray errors;
    QStringList arguments { QStringLiteral("gui"), m_demo.filePath(database) };
    // Index 1 is just after "gui": the list becomes gui, --db, FILE. Without the insert the file
    // stands alone as a positional argument.
    if (!alone)
        arguments.insert(1, QStringLiteral("--db"));
    QCOMPARE(run(arguments + QStringList { QStringLiteral("--screenshot"), shots.path() }, &errors), status);
    const QStringList names { QStringLiteral("registration.png"), QStringLiteral("other-facilities.png"),
        QStringLiteral("corrections.png"), QStringLiteral("converter.png") };
    if (status != 0) {
        // A failure has to say something on standard error and leave no picture behind, not even
        // the first of the four.
        QVERIFY(!errors.isEmpty());
        for (const QString &name : names)
            QVERIFY2(!QFile::exists(shots.filePath(name)), qPrintable(name));
        return;
    }
    // Nothing is left in the temporary folder: on Windows the regional
    // options file is gone once its command has ended; elsewhere none is
    // written.
    QCOMPARE(QDir(m_temp.path()).entryList({ QStringLiteral("regopts*") }, QDir::Files), QStringList());
    // One picture of the window per tab, each with its own tab in front.
    QList<QImage> images;
    for (const QString &name : names) {
        // A missing or unreadable file loads as a null image of size 0 by 0, so the size check
        // covers that too.
        const QImage image(shots.filePath(name));
        QCOMPARE(image.size(), MainWindow::clientSize);
        // Compared with all earlier pictures, not just the previous one: the fourth is checked
        // against three. A tab that failed to come to the front would repeat a picture.
        for (const QImage &earlier : std::as_const(images))
            QVERIFY2(earlier != image, qPrintable(name));
        images.append(image);
    }
}

// Another user left a file in the shared temporary folder that this user may
// not replace; the window opens all the same. Run as an unprivileged account
// where the test runs as root and setpriv is there.
void LaunchGuiTest::secondUserOpensTheWindow()
{
#ifdef Q_OS_LINUX
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || setpriv.isEmpty() || !nobody)
        QSKIP("needs root, setpriv and the account nobody");
    QTemporaryDir shared;
    const QDir dir(shared.path());
    // Gives mode 0777 explicitly, because what mkdir grants to others depends on the umask of the
    // running root account.
    const auto open = [](const QString &path) {
        return QFile::setPermissions(path,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    };
    // The shared folder as /tmp is: everyone writes, only owners replace.
    QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
    QFile foreign(dir.filePath(QStringLiteral("regopts.txt")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("another user's");
    foreign.close();
    // Mode 0600 and owned by root: the other account can neither read nor overwrite it, and the
    // sticky bit of the folder keeps it from being removed or renamed.
    QVERIFY(QFile::setPermissions(foreign.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    for (const char *folder : { "home", "shots" }) {
        QVERIFY(dir.mkdir(QLatin1String(folder)));
        QVERIFY(open(dir.filePath(QLatin1String(folder))));
    }
    const QString database = dir.filePath(QStringLiteral("Niro12345.sqlite"));
    // The demo folder is private to the account that made it, so the database is copied to where
    // the other account can reach it, then made readable for all.
    QVERIFY(QFile::copy(m_demo.filePath(QStringLiteral("Niro12345.sqlite")), database));
    QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    // These would still point to places of the calling account. Without them the data and
    // configuration folders follow HOME, which the other account may write to.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    process.setProcessEnvironment(environment);
    // setpriv replaces itself by the program, so the exit code checked below is the program's own.
    // --clear-groups drops root's supplementary groups; the "--" ends setpriv's options, so that
    // --db and --screenshot reach sabt.
    process.start(setpriv,
        { QStringLiteral("--reuid=%1").arg(nobody->pw_uid), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), m_binary, QStringLiteral("gui"),
            QStringLiteral("--db"), database, QStringLiteral("--screenshot"),
            dir.filePath(QStringLiteral("shots")) });
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("shots/registration.png"))));
    QFile left(foreign.fileName());
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(left.readAll(), QByteArray("another user's"));
#else
    QSKIP("runs on Linux");
#endif
}

void LaunchGuiTest::usageNeedsNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // a part of stdout, or with a status of 2 of stderr
    QTest::newRow("gui --help") << QStringList { QStringLiteral("gui"), QStringLiteral("--help") } << 0
                                << QStringLiteral("usage: sabt gui [FILE | DB] [--screenshot DIR]");
    QTest::newRow("gui -h after a database") << QStringList { QStringLiteral("gui"), QStringLiteral("--db"),
        QStringLiteral("x.sqlite"), QStringLiteral("-h") }
                                             << 0 << QStringLiteral("usage: sabt gui");
    QTest::newRow("an unknown option") << QStringList { QStringLiteral("gui"), QStringLiteral("--colour"),
        QStringLiteral("red") } << 2 << QStringLiteral("unknown option --colour");
    QTest::newRow("two database files")
        << QStringList { QStringLiteral("gui"), QStringLiteral("a.sqlite"), QStringLiteral("b.sqlite") } << 2
        << QStringLiteral("unexpected argument 'b.sqlite'");
    QTest::newRow("a command's --help") << QStringList { QStringLiteral("merge"), QStringLiteral("--help") }
                                        << 0 << QStringLiteral("usage: sabt merge");
}

// Without a display the window's platform cannot start; the usage and its
// errors come before it.
void LaunchGuiTest::usageNeedsNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
#ifdef Q_OS_WIN
    // The real platform of the system, not run()'s offscreen default, with which the test would
    // pass even if the window came first.
    const QString platform = QStringLiteral("windows");
#else
    const QString platform = QStringLiteral("xcb");
#endif
    QByteArray errors;
    QByteArray out;
    QCOMPARE(run(arguments, &errors, &out, platform), status);
    // Wrong arguments (status 2) are answered on standard error, a request for help on standard
    // output. The failure text adds standard error in either case, since a platform that could not
    // start reports there.
    const QString shown = QString::fromUtf8(status == 2 ? errors : out);
    QVERIFY2(shown.contains(output), qPrintable(shown + QString::fromUtf8(errors)));
}

// "gui -S SERVER -d DATABASE -U USER" connects at once, through the ODBC
// driver of the settings, as the connection dialog would.
void LaunchGuiTest::serverDatabaseConnectsAtOnce()
{
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL names no SQL Server");
    test::SchoolFixture fixture(1, QStringLiteral("mssql"));
    test::TestDatabase &school = fixture.database();
    const ConnectionSettings settings = school.settings();
    QTemporaryDir home;
    test::configureConnections(home.path(),
        [&settings](ConnectionSettings &defaults) { defaults.odbcDriver = settings.odbcDriver; });
    QProcessEnvironment extra;
    // The password goes through the environment and not the argument list. The settings folder
    // goes the same way, because the child is a process of its own and does not see settings held
    // in this one.
    extra.insert(QStringLiteral("SABT_PASSWORD"), settings.password);
    extra.insert(QString::fromLatin1(AppSettings::settingsFolderVariable), test::settingsFolder(home.path()));
    const QDir shots(m_temp.filePath(QStringLiteral("server")));

    QByteArray errors;
    const int status = run({ QStringLiteral("gui"), QStringLiteral("-S"),
                               settings.server + QLatin1Char(',') + QString::number(settings.port),
                               QStringLiteral("-d"), school.serverName(), QStringLiteral("-U"),
                               settings.userName, QStringLiteral("--screenshot"), shots.path() },
        &errors, nullptr, QStringLiteral("offscreen"), extra);
    QVERIFY2(status == 0, errors.constData());
    QVERIFY(QFile::exists(shots.filePath(QStringLiteral("registration.png"))));
}

SABT_TEST(LaunchGuiTest)
#include "tst_launchgui.moc"
