#include "support/HandMadeSchool.h"
#include "support/ProjectVersion.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using test::HandMadeSchool;

// Runs the built program as a user would and reads its exit status and output.
class CliTest : public QObject {
    Q_OBJECT
private slots:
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

private:
    struct Result {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Result sabt(const QStringList &args);
    QString makeSchools();

    QTemporaryDir m_dir;
};

CliTest::Result CliTest::sabt(const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SABT_PASSWORD"));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("SABT_BINARY"), args);
    Result result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

const QString kName = QStringLiteral("دبيرستان شهید کاظمي");

void CliTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    QVERIFY(m_dir.isValid());
    const auto file = [this](const char *name) { return m_dir.filePath(QString::fromLatin1(name)); };

    HandMadeSchool(file("Niro12345.sqlite"), Family::Niro).school(12345, kName).current(96, 2);
    HandMadeSchool(file("Rahnamaee10002.sqlite"), Family::Rahnamaee).school(10002, kName).current(95, 3);
    HandMadeSchool(file("Tosifi123.sqlite"), Family::Tosifi).time(95, 1);
    HandMadeSchool(file("kelvaro_d12345.sqlite"), Family::Companion);
    HandMadeSchool(file("School5.sqlite"), Family::Niro).school(5, kName).current(96, 2);
    HandMadeSchool(file("Niro777.sqlite"), Family::Niro).school(777, kName).drop(QStringLiteral("Status"));
    HandMadeSchool(file("Niro.sqlite"), Family::Niro).school(1, kName).current(96, 2);
    HandMadeSchool(file("NiroTest.sqlite"), Family::Niro).school(1, kName).current(96, 2);
    QDir(m_dir.path()).mkdir(QStringLiteral("Niro5.sqlite"));
    QFile text(file("Niro6.sqlite"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database, only some text that is long enough to be read as a header\n");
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
    QTest::newRow("no school row, no year row")
        << QStringLiteral("Tosifi123.sqlite")
        << QStringLiteral(
               R"({"kind":6,"schoolCode":"123","schoolName":"","year":0,"period":0,"companion":false})");
    QTest::newRow("companion: year and period null")
        << QStringLiteral("kelvaro_d12345.sqlite")
        << QStringLiteral(
               R"({"kind":1,"schoolCode":"12345","schoolName":"","year":null,"period":null,"companion":true})");
}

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
    QTest::newRow("a text file, not a database") << info("Niro6.sqlite") << QString();
    QTest::newRow("name of no family") << info("School5.sqlite") << QStringLiteral("School5");
    QTest::newRow("missing table: the database's message")
        << info("Niro777.sqlite") << QStringLiteral("Status");
    QTest::newRow("Niro alone") << info("Niro.sqlite") << QStringLiteral("'' is not a valid integer value");
    QTest::newRow("NiroTest") << info("NiroTest.sqlite")
                              << QStringLiteral("'Test' is not a valid integer value");
    QTest::newRow("SQL Server that does not answer") << QStringList { QStringLiteral("info"),
        QStringLiteral("-S"), QStringLiteral("127.0.0.1,1"), QStringLiteral("-d"),
        QStringLiteral("Niro12345") } << QString();
    QTest::newRow("SQL Server login without SABT_PASSWORD and no terminal")
        << QStringList { QStringLiteral("info"), QStringLiteral("-S"), QStringLiteral("127.0.0.1,1"),
               QStringLiteral("-d"), QStringLiteral("Niro12345"), QStringLiteral("-U"), QStringLiteral("sa") }
        << QStringLiteral("SABT_PASSWORD");
    QTest::newRow("demo into a file")
        << QStringList { QStringLiteral("demo"), QStringLiteral("Niro12345.sqlite") }
        << QStringLiteral("Niro12345.sqlite");
}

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
    QTest::newRow("demo replacing in a folder") << args({ "demo", "d", "--replace" });
    QTest::newRow("demo login without a server") << args({ "demo", "d", "-U", "sabt" });
}

void CliTest::usage()
{
    QFETCH(QStringList, args);

    const Result r = sabt(args);
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("usage: sabt"), r.err.constData());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("d"))));
}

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
    QVERIFY2(!version.isEmpty(), "SABT_SOURCE_DIR names the source folder");

    const Result r = sabt({ QStringLiteral("--version") });
    QCOMPARE(r.status, 0);
    QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("sabt ") + version + QLatin1Char('\n'));
    QVERIFY(r.err.isEmpty());
}

SABT_TEST(CliTest)
#include "tst_cli.moc"
