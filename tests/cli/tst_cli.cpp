/*
 * Runs the built sabt program as a child process in a temporary folder of hand-made databases and
 * checks its exit status, stdout and stderr. The folder is filled once, before the first test, and
 * is the working directory of each run, so rows can name their files relatively. The expected
 * statuses are 0 for success, 1 for a command that failed and 2 for wrong usage. The tests share
 * these databases and one home folder, so a command that changed a file would disturb later tests.
 * Part of the folder is made read-only at the end of the set-up and must become writable again
 * before the folder is removed.
 */
#include "connect/AppSettings.h"
#include "db/SqliteConnection.h"
#include "demo/DemoGenerator.h"
#include "support/HandMadeSchool.h"
#include "support/ProjectVersion.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

using namespace sabt;
using test::HandMadeSchool;

// Runs the built program as a user would and reads its exit status and output.
class CliTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, initTestCase first and cleanupTestCase last,
    // and calls a test once for each row of the function with its name and _data.
    void initTestCase();
    void infoJson_data();
    void infoJson();
    void infoText();
    void failure_data();
    void failure();
    void usage_data();
    void usage();
    void schemaDiffersByDialect();
    void demoThenInfo();
    void versionIsTheProjects();
    void helpsTheUser_data();
    void helpsTheUser();
    void readOnlyDatabaseInReadOnlyFolder_data();
    void readOnlyDatabaseInReadOnlyFolder();
    void logUserComesFromTheAccount();
    void cleanupTestCase();

private:
    struct Result {
        // Stays -1 when the program did not start, crashed or ran out of time. The tests compare
        // with 0, 1 or 2, so such a run fails at its status check.
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // Runs the program; extra is added to the environment, unset taken out.
    Result sabt(
        const QStringList &args, const QProcessEnvironment &extra = {}, const QStringList &unset = {});
    QString makeSchools();
    // The folder is the one initTestCase gives the demo generator; the file name is the one the
    // generator chooses, which demoThenInfo relies on as well.
    QString readOnlyFile() const { return m_dir.filePath(QStringLiteral("readonly/Niro12345.sqlite")); }

    // Declared as a member so that it outlives all the runs; its destructor deletes the folder
    // when the test object goes.
    QTemporaryDir m_dir;
    QString m_student; // a student of the read-only school
};

// The environment is built in layers: the system's, then the fixed changes below, then extra, then
// the removals. Later layers win, so extra can put back a variable removed here, and a name in
// unset is gone even if extra holds it.
CliTest::Result CliTest::sabt(
    const QStringList &args, const QProcessEnvironment &extra, const QStringList &unset)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A password in the tester's own environment would reach the program and spoil the failure row
    // that expects a complaint about SABT_PASSWORD. The empty-password row sets the variable again
    // through extra.
    environment.remove(QStringLiteral("SABT_PASSWORD"));
    // The home and data folders lie inside the temporary folder, which separates the runs from the
    // tester's own and lets one run find what an earlier one stored there.
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/data")));
    environment.insert(extra);
    for (const QString &name : unset)
        environment.remove(name);
    process.setProcessEnvironment(environment);
    // QProcess connects the child through pipes, so the program sees no terminal on its standard
    // streams. The rows about a missing password and the empty stderr of demoThenInfo depend on
    // this.
    process.start(qEnvironmentVariable("SABT_BINARY"), args);
    Result result;
    // The limit is in milliseconds, two minutes. A failed start also makes waitForFinished return
    // false, and a crash is caught by the exit status; either way the default result is returned,
    // without output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The name mixes the Arabic yeh (U+064A) with the Persian one (U+06CC). They are compared as
// different characters, so the info tests pass only when the program prints the stored letters
// unchanged.
const QString kName = QStringLiteral("دبيرستان شهید کاظمي");

// Makes the files the data rows name. A check that fails here keeps Qt Test from running the test
// functions, so they never work on a half-filled folder.
void CliTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    QVERIFY(m_dir.isValid());
    const auto file = [this](const char *name) { return m_dir.filePath(QString::fromLatin1(name)); };

    HandMadeSchool(file("Niro12345.sqlite"), Family::Niro).school(12345, kName).current(96, 2);
    HandMadeSchool(file("Rahnamaee10002.sqlite"), Family::Rahnamaee).school(10002, kName).current(95, 3);
    // Neither a school row nor a current year is added here; infoJson expects the code 123, which
    // the file name carries, and 0 for year and period.
    HandMadeSchool(file("Tosifi123.sqlite"), Family::Tosifi).time(95, 1);
    HandMadeSchool(file("kelvaro_d12345.sqlite"), Family::Companion);
    // The contents are those of a valid school, but the name begins with no family's name, so the
    // failure row tests the name alone.
    HandMadeSchool(file("School5.sqlite"), Family::Niro).school(5, kName).current(96, 2);
    // Complete but for one table, so that the command gets as far as reading the database and the
    // error has to name Status.
    HandMadeSchool(file("Niro777.sqlite"), Family::Niro).school(777, kName).drop(QStringLiteral("Status"));
    // These two have good contents and a name without a number: nothing follows "Niro" in the
    // first and "Test" follows it in the second, the two texts the failure rows expect to see
    // quoted.
    HandMadeSchool(file("Niro.sqlite"), Family::Niro).school(1, kName).current(96, 2);
    HandMadeSchool(file("NiroTest.sqlite"), Family::Niro).school(1, kName).current(96, 2);
    // A folder with a database's name, for the row that passes a folder where a file is expected.
    QDir(m_dir.path()).mkdir(QStringLiteral("Niro5.sqlite"));
    QFile text(file("Niro6.sqlite"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database, only some text that is long enough to be read as a header\n");
    text.close();

    // A demo school, later made read-only in a read-only folder.
    DemoOptions demo;
    demo.directory = m_dir.filePath(QStringLiteral("readonly"));
    // A handful of students is enough: the read-only tests need one valid student code, and the
    // photo export has to succeed on a school generated with no photos.
    demo.students = 5;
    demo.photos = 0;
    generateDemo(demo);

    // Its reference tables in a file whose pages after the first are then
    // damaged.
    const Result copied = sabt({ QStringLiteral("reference"), QStringLiteral("copy"), QStringLiteral("--db"),
        readOnlyFile(), QStringLiteral("--file"), file("damaged.abs") });
    QVERIFY2(copied.status == 0, copied.err.constData());
    QFile damaged(file("damaged.abs"));
    // ReadWrite keeps the present contents; WriteOnly alone would empty the file and leave nothing
    // to damage.
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    const qint64 size = damaged.size();
    // The first 4096 bytes stay intact and the length does not change: in a file of 20480 bytes,
    // the last 16384 become 0xEE. The file still begins as a database does, and the fault lies
    // further in.
    damaged.seek(4096);
    damaged.write(QByteArray(size - 4096, '\xee'));
    damaged.close();
    {
        // The braces close the query and then the connection before the permissions below are
        // changed.
        db::SqliteConnection school(readOnlyFile());
        // The generator chooses the codes, so one is read back instead of being written into the
        // test; the student show row puts it in place of CODE.
        auto q = school.prepare(QStringLiteral("select min(StudentCode) from Students"));
        QVERIFY(q->next());
        m_student = QString::number(q->int64(0));
    }
    // Settings that name an ODBC driver no machine has.
    AppSettings::useTestStore(file("driver-settings"));
    ConnectionSettings defaults;
    defaults.odbcDriver = QStringLiteral("sabt-no-such-driver");
    // Stored in the driver-settings folder, which one row of helpsTheUser hands to the program in
    // SABT_SETTINGS_DIR. The other runs are not pointed at it, so they do not meet this driver
    // name.
    AppSettings::instance().setConnectionDefaults(defaults);
    AppSettings::useTestStore(QString());

    // The permissions come last because generating the school and copying its reference tables use
    // this folder while it is still writable.
    QVERIFY(QFile::setPermissions(readOnlyFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The execute bits stay, since without them the file inside could not be opened. Without the
    // write bits an ordinary user cannot create a file beside the database.
    QVERIFY(QFile::setPermissions(demo.directory,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
}

void CliTest::cleanupTestCase()
{
    // On Unix, deleting a file needs write permission on its folder, not on the file. Restoring
    // the folder's is thus enough for QTemporaryDir to remove the tree, and the database may stay
    // read-only.
    QFile::setPermissions(
        m_dir.filePath(QStringLiteral("readonly")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void CliTest::infoJson_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("json");

    QTest::newRow("Niro kind 1") << QStringLiteral("Niro12345.sqlite")
                                 << QStringLiteral(
                                        R"({"kind":1,"schoolCode":"12345","schoolName":"%1","year":96,)"
                                        R"("period":2,"companion":false})")
                                        .arg(kName);
    QTest::newRow("Rahnamaee kind 3")
        << QStringLiteral("Rahnamaee10002.sqlite")
        << QStringLiteral(R"({"kind":3,"schoolCode":"10002","schoolName":"%1","year":95,)"
                          R"("period":3,"companion":false})")
               .arg(kName);
    // A missing year row gives 0, while the companion row below expects null; the comparison in
    // infoJson keeps the two apart.
    QTest::newRow("no school row, no year row")
        << QStringLiteral("Tosifi123.sqlite")
        << QStringLiteral(
               R"({"kind":6,"schoolCode":"123","schoolName":"","year":0,"period":0,"companion":false})");
    QTest::newRow("companion: year and period null")
        << QStringLiteral("kelvaro_d12345.sqlite")
        << QStringLiteral(
               R"({"kind":1,"schoolCode":"12345","schoolName":"","year":null,"period":null,"companion":true})");
}

// Both sides are parsed and compared as objects, so key order and spacing do not matter, but types
// do: "12345" is not 12345, and a missing or additional key fails.
void CliTest::infoJson()
{
    QFETCH(QString, file);
    QFETCH(QString, json);

    const Result r = sabt({ QStringLiteral("info"), QStringLiteral("--db"), file, QStringLiteral("--json") });
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QJsonParseError error;
    const QJsonDocument got = QJsonDocument::fromJson(r.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
    QCOMPARE(got.object(), QJsonDocument::fromJson(json.toUtf8()).object());
}

void CliTest::infoText()
{
    const Result r
        = sabt({ QStringLiteral("info"), QStringLiteral("--db"), QStringLiteral("Niro12345.sqlite") });
    QCOMPARE(r.status, 0);
    const QString out = QString::fromUtf8(r.out);
    QVERIFY2(out.contains(QStringLiteral("school name: ") + kName), qPrintable(out));
    // The line break ends the number, so that "year: 960" would not pass.
    QVERIFY2(out.contains(QStringLiteral("year: 96\n")), qPrintable(out));
}

void CliTest::failure_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // a part of stderr; empty: any
    const auto info = [](const char *file) {
        return QStringList { QStringLiteral("info"), QStringLiteral("--db"), QString::fromLatin1(file) };
    };

    QTest::newRow("file does not exist") << info("Niro999.sqlite") << QStringLiteral("Niro999.sqlite");
    QTest::newRow("a folder, not a file") << info("Niro5.sqlite") << QStringLiteral("Niro5.sqlite");
    // No text is asked for here; failure() still requires that stderr is not blank.
    QTest::newRow("a text file, not a database") << info("Niro6.sqlite") << QString();
    QTest::newRow("name of no family") << info("School5.sqlite") << QStringLiteral("School5");
    QTest::newRow("missing table: the database's message")
        << info("Niro777.sqlite") << QStringLiteral("Status");
    QTest::newRow("Niro alone") << info("Niro.sqlite") << QStringLiteral("'' is not a valid integer value");
    QTest::newRow("NiroTest") << info("NiroTest.sqlite")
                              << QStringLiteral("'Test' is not a valid integer value");
    // Port 1 of the local machine stands for a server that is away. The wording comes from the
    // driver in use, so no part of it is expected.
    QTest::newRow("SQL Server that does not answer") << QStringList { QStringLiteral("info"),
        QStringLiteral("-S"), QStringLiteral("127.0.0.1,1"), QStringLiteral("-d"),
        QStringLiteral("Niro12345") } << QString();
    // sabt() has removed the variable and the child has no terminal to ask on, so the message must
    // name the variable to set.
    QTest::newRow("SQL Server login without SABT_PASSWORD and no terminal")
        << QStringList { QStringLiteral("info"), QStringLiteral("-S"), QStringLiteral("127.0.0.1,1"),
               QStringLiteral("-d"), QStringLiteral("Niro12345"), QStringLiteral("-U"), QStringLiteral("sa") }
        << QStringLiteral("SABT_PASSWORD");
    // The target is an existing file, so it cannot serve as the folder to fill.
    QTest::newRow("demo into a file")
        << QStringList { QStringLiteral("demo"), QStringLiteral("Niro12345.sqlite") }
        << QStringLiteral("Niro12345.sqlite");
}

// For well-formed commands that cannot be carried out: status 1, nothing on stdout that a script
// could take for a result, and the reason on stderr.
void CliTest::failure()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);

    const Result r = sabt(args);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!r.err.trimmed().isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

// Rows whose arguments are wrong in themselves. Those that name a server expect status 2, not the
// 1 of a failed connection, so the arguments must be judged before any connecting.
void CliTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *a : list)
            result << QString::fromLatin1(a);
        return result;
    };

    QTest::newRow("unknown command") << args({ "frobnicate" });
    QTest::newRow("help is no command with arguments") << args({ "help", "info" });
    QTest::newRow("version takes no arguments") << args({ "--version", "info" });
    QTest::newRow("info without a database") << args({ "info" });
    QTest::newRow("--db without its file") << args({ "info", "--db" });
    QTest::newRow("unknown option") << args({ "info", "--db", "Niro12345.sqlite", "--bogus" });
    QTest::newRow("extra argument") << args({ "info", "--db", "Niro12345.sqlite", "extra" });
    QTest::newRow("both database forms")
        << args({ "info", "--db", "Niro12345.sqlite", "-S", "x", "-d", "y" });
    QTest::newRow("server without database") << args({ "info", "-S", "x" });
    QTest::newRow("password as an argument")
        << args({ "info", "-S", "x", "-d", "y", "-U", "sa", "-P", "pw" });
    QTest::newRow("schema without a family") << args({ "schema" });
    QTest::newRow("schema of no family") << args({ "schema", "--family", "college" });
    QTest::newRow("demo without a folder") << args({ "demo" });
    QTest::newRow("demo with a word for a number") << args({ "demo", "d", "--students", "many" });
    QTest::newRow("demo with a negative number") << args({ "demo", "d", "--photos", "-1" });
    QTest::newRow("demo photos on a server") << args({ "demo", "-S", "127.0.0.1", "--photos", "3" });
    QTest::newRow("demo on a server and in a folder") << args({ "demo", "-S", "127.0.0.1", "d" });
    QTest::newRow("demo on a server database") << args({ "demo", "-S", "127.0.0.1", "-d", "Niro12345" });
    QTest::newRow("demo login without a server") << args({ "demo", "d", "-U", "sabt" });
}

void CliTest::usage()
{
    QFETCH(QStringList, args);

    const Result r = sabt(args);
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("usage: sabt"), r.err.constData());
    // Several demo rows name the folder "d". It must not exist afterwards, which shows that the
    // arguments were refused before anything was created.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("d"))));
}

// Needs no database. It checks that both dialects print something and that the texts differ, and
// leaves the SQL itself unchecked.
void CliTest::schemaDiffersByDialect()
{
    const Result server
        = sabt({ QStringLiteral("schema"), QStringLiteral("--family"), QStringLiteral("niro") });
    const Result sqlite = sabt({ QStringLiteral("schema"), QStringLiteral("--family"), QStringLiteral("niro"),
        QStringLiteral("--sqlite") });
    QCOMPARE(server.status, 0);
    QCOMPARE(sqlite.status, 0);
    QVERIFY(!server.out.trimmed().isEmpty());
    QVERIFY(!sqlite.out.trimmed().isEmpty());
    QVERIFY(server.out != sqlite.out);
}

void CliTest::demoThenInfo()
{
    // Neither "demo" nor "data" exists yet, so the command has to make both levels. The fixed seed
    // keeps the generated school the same from run to run.
    const Result demo = sabt({ QStringLiteral("demo"), QStringLiteral("demo/data"),
        QStringLiteral("--students"), QStringLiteral("3"), QStringLiteral("--seed"), QStringLiteral("7") });
    QCOMPARE(demo.status, 0);
    QVERIFY2(demo.err.isEmpty(), "progress goes to stderr only when it is a terminal");

    const Result info = sabt({ QStringLiteral("info"), QStringLiteral("--db"),
        QStringLiteral("demo/data/Niro12345.sqlite"), QStringLiteral("--json") });
    QCOMPARE(info.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(info.out).object();
    QCOMPARE(object.value(QStringLiteral("kind")).toInt(), 1);
    QCOMPARE(object.value(QStringLiteral("schoolCode")).toString(), QStringLiteral("12345"));
}

// The version printed is the one the build file gives the project.
void CliTest::versionIsTheProjects()
{
    const QString version = test::projectVersion();
    // Stops here with a hint when no version could be read; otherwise the comparison below would
    // fail with a less helpful difference.
    QVERIFY2(!version.isEmpty(), "SABT_SOURCE_DIR names the source folder");

    const Result r = sabt({ QStringLiteral("--version") });
    QCOMPARE(r.status, 0);
    // The whole output is compared, so an additional line or a missing line break fails too.
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("sabt ") + version + QLatin1Char('\n'));
    QVERIFY(r.err.isEmpty());
}

void CliTest::helpsTheUser_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("environment"); // NAME=VALUE, or empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a part of stdout; empty: nothing
    QTest::addColumn<QString>("err"); // a part of stderr; empty: nothing
    // Decodes UTF-8, unlike the helper of usage_data, because some rows hold Persian or
    // Arabic-Indic digits, which Latin-1 would break into wrong characters.
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *a : list)
            result << QString::fromUtf8(a);
        return result;
    };
    const QString none;

    QTest::newRow("a command's --help") << args({ "merge", "--help" }) << none << 0
                                        << QStringLiteral("usage: sabt merge DB INCORRECT CORRECT") << none;
    QTest::newRow("a command's -h, after other arguments")
        << args({ "photos", "import", "--db", "x.sqlite", "-h" }) << none << 0
        << QStringLiteral("usage: sabt photos import DB DIR") << none;
    QTest::newRow("sabt -h") << args({ "-h" }) << none << 0 << QStringLiteral("commands:") << none;
    QTest::newRow("a database file without --db") << args({ "info", "Niro12345.sqlite" }) << none << 2 << none
                                                  << QStringLiteral("did you mean --db Niro12345.sqlite?");
    QTest::newRow("an option given twice")
        << args({ "info", "--db", "Niro12345.sqlite", "--db", "Rahnamaee10002.sqlite" }) << none << 2 << none
        << QStringLiteral("--db is given more than once");
    QTest::newRow("a flag given twice")
        << args({ "info", "--db", "Niro12345.sqlite", "--json", "--json" }) << none << 2 << none
        << QStringLiteral("--json is given more than once");
    // The digits are 3 and 7. The line "3 students" shows that the count was read as a number and
    // not refused.
    QTest::newRow("Persian digits in numbers")
        << args({ "demo", "persian", "--students", "۳", "--seed", "۷" }) << none << 0
        << QStringLiteral("Niro12345.sqlite: 3 students") << none;
    QTest::newRow("Arabic-Indic digits in a date")
        << args({ "log", "--since", "٢٠٢٦-٠١-٠٢" }) << none << 0 << none << none;
    // The digit is 1, the same dead port as in the other rows. Status 1 instead of 2 shows that
    // the port was accepted and that the failure came later.
    QTest::newRow("Persian digits in a port")
        << args({ "info", "-S", "127.0.0.1,۱", "-d", "Niro12345" }) << none << 1 << none << none;
    // The folder "." is the working directory, which already holds Niro12345.sqlite; the refusal
    // must mention the option that allows replacing.
    QTest::newRow("demo refuses databases that exist")
        << args({ "demo", "." }) << none << 1 << none << QStringLiteral("--replace");
    QTest::newRow("merge refuses a companion database")
        << args({ "merge", "--db", "kelvaro_d12345.sqlite", "1", "2" }) << none << 1 << none
        << QStringLiteral("پايگاه داده همراه است");
    QTest::newRow("national-codes refuses a companion database")
        << args({ "national-codes", "--db", "kelvaro_d12345.sqlite" }) << none << 1 << none
        << QStringLiteral("پايگاه داده همراه است");
    QTest::newRow("student show refuses a companion database")
        << args({ "student", "show", "--db", "kelvaro_d12345.sqlite", "1" }) << none << 1 << none
        << QStringLiteral("پايگاه داده همراه است");
    // The database is fine and only the file to restore from is damaged, so the message has to
    // name that file.
    QTest::newRow("a damaged reference file is named")
        << args({ "reference", "restore", "--db", "Niro12345.sqlite", "--file", "damaged.abs" }) << none << 1
        << none << QStringLiteral("damaged.abs");
    QTest::newRow("an SQL Server login with an empty password")
        << args({ "info", "-S", "127.0.0.1,1", "-d", "Niro12345", "-U", "sa" })
        << QStringLiteral("SABT_PASSWORD=") << 1 << none << QStringLiteral("گذرواژه");
    // The path is relative to the working directory and leads to the settings initTestCase wrote.
    // The driver's name in stderr proves that the program took it from there.
    QTest::newRow("the ODBC driver of the settings")
        << args({ "info", "-S", "127.0.0.1,1", "-d", "Niro12345" })
        << QStringLiteral("SABT_SETTINGS_DIR=driver-settings") << 1 << none
        << QStringLiteral("sabt-no-such-driver");
    QTest::newRow("no -U: the user's own account was refused or the server is away") << args(
        { "info", "-S", "127.0.0.1,1", "-d", "Niro12345" }) << none << 1 << none << QStringLiteral("-U USER");
}

// The command-line cases a new user meets: help, slips, other digits, and
// databases a command cannot take.
void CliTest::helpsTheUser()
{
    QFETCH(QStringList, args);
    QFETCH(QString, environment);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment extra;
    // Splits at the first equals sign: "A=b=c" would give the name A and the value "b=c".
    // "SABT_PASSWORD=" gives a variable that is set but empty, which is not the same as one that
    // is missing.
    if (!environment.isEmpty())
        extra.insert(environment.section(QLatin1Char('='), 0, 0), environment.section(QLatin1Char('='), 1));
    // Holds the file's bytes from before the run. If it could not be read the array is empty, and
    // the comparison at the end fails against the real contents.
    const QByteArray databaseBefore = [this] {
        QFile file(m_dir.filePath(QStringLiteral("Niro12345.sqlite")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const Result r = sabt(args, extra);
    QCOMPARE(r.status, status);
    const QString stdOut = QString::fromUtf8(r.out);
    const QString stdErr = QString::fromUtf8(r.err);
    // An empty expectation is strict for one stream only. On failure, stdout must be empty; on
    // success, any stdout passes, because every text contains the empty one, as in the row for the
    // log.
    if (out.isEmpty() && status != 0)
        QVERIFY2(r.out.isEmpty(), r.out.constData());
    else
        QVERIFY2(stdOut.contains(out), r.out.constData());
    // The mirror of the check above: a success must leave stderr empty, while a failure without an
    // expected text accepts any, as in the row with Persian digits in a port.
    if (err.isEmpty() && status == 0)
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    else
        QVERIFY2(stdErr.contains(err), r.err.constData());
    QFile database(m_dir.filePath(QStringLiteral("Niro12345.sqlite")));
    QVERIFY(database.open(QIODevice::ReadOnly));
    // No row may change this database, not even the restore that fails on its damaged source.
    // Other tests read the same file.
    QVERIFY(database.readAll() == databaseBefore);
}

void CliTest::readOnlyDatabaseInReadOnlyFolder_data()
{
    QTest::addColumn<QStringList>("args"); // FILE: the database; OUT: a writable folder; CODE: a student
    QTest::newRow("info") << QStringList { QStringLiteral("info"), QStringLiteral("--db"),
        QStringLiteral("FILE") };
    QTest::newRow("student show") << QStringList { QStringLiteral("student"), QStringLiteral("show"),
        QStringLiteral("--db"), QStringLiteral("FILE"), QStringLiteral("CODE") };
    QTest::newRow("photos export") << QStringList { QStringLiteral("photos"), QStringLiteral("export"),
        QStringLiteral("--db"), QStringLiteral("FILE"), QStringLiteral("OUT") };
    QTest::newRow("reference copy") << QStringList { QStringLiteral("reference"), QStringLiteral("copy"),
        QStringLiteral("--db"), QStringLiteral("FILE"), QStringLiteral("--file"),
        QStringLiteral("OUT/ref.abs") };
}

// Every command that only reads works on a read-only file in a read-only
// folder, and leaves every byte of it, and the folder, as they were.
void CliTest::readOnlyDatabaseInReadOnlyFolder()
{
    // FETCH gives this row's own copy of the arguments, so the placeholders can be replaced in
    // place; "OUT/ref.abs" becomes a file in the temporary output folder, which is new for each
    // row.
    QFETCH(QStringList, args);
    QTemporaryDir out;
    for (QString &arg : args) {
        arg.replace(QStringLiteral("FILE"), readOnlyFile());
        arg.replace(QStringLiteral("OUT"), out.path());
        arg.replace(QStringLiteral("CODE"), m_student);
    }
    QFile file(readOnlyFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed so that the test holds no handle on the database while the program runs; opening it
    // again below also starts reading from the first byte.
    file.close();
    // The names are listed with hidden ones, so a journal or temporary file left beside the
    // database shows up. This check and the byte comparison still hold for a user whom permission
    // bits do not stop, such as root.
    const QStringList folderBefore
        = QDir(m_dir.filePath(QStringLiteral("readonly"))).entryList(QDir::AllEntries | QDir::Hidden);

    const Result r = sabt(args);
    QVERIFY2(r.status == 0, r.err.constData());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("readonly"))).entryList(QDir::AllEntries | QDir::Hidden),
        folderBefore);
}

// With $USER unset, as under a service or cron, the log names the account.
void CliTest::logUserComesFromTheAccount()
{
    QProcessEnvironment extra;
    // All three variables that may carry a user name are taken out for this run, which leaves the
    // program the account itself to ask.
    const Result previewed
        = sabt({ QStringLiteral("merge"), QStringLiteral("--db"), QStringLiteral("Niro12345.sqlite"),
                   QStringLiteral("1"), QStringLiteral("2") },
            extra, { QStringLiteral("USER"), QStringLiteral("USERNAME"), QStringLiteral("LOGNAME") });
    QVERIFY2(previewed.status == 0, previewed.err.constData());
    // A second run reads the log the first one wrote, which works because both are given the same
    // home and data folders.
    const Result log = sabt({ QStringLiteral("log"), QStringLiteral("--json") });
    QCOMPARE(log.status, 0);
    const QJsonArray lines = QJsonDocument::fromJson(log.out).array();
    // Must come before last(), which may not be called on an empty array.
    QVERIFY(!lines.isEmpty());
#ifdef Q_OS_UNIX
    // The entry just written is expected at the end of the list. The account name comes as bytes
    // in the system's encoding, hence fromLocal8Bit. On other platforms the test ends with the
    // check that the log has entries.
    QCOMPARE(lines.last().toObject().value(QStringLiteral("user")).toString(),
        QString::fromLocal8Bit(getpwuid(getuid())->pw_name));
#endif
}

SABT_TEST(CliTest)
#include "tst_cli.moc"
