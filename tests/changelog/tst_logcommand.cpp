#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// "sabt log" run as a user would, on a log written beforehand in the data
// folder the program is given (XDG_DATA_HOME).
class LogCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void text();
    void json();
    void since_data();
    void since();
    void badSince_data();
    void badSince();
    void noLogYet();

private:
    struct Result {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    Result sabt(const QStringList &args, const QString &dataHome, const QByteArray &timeZone = "UTC");

    QTemporaryDir m_dataHome;
};

namespace {

const QByteArrayList kLines = {
    R"({"time":"2026-03-01T08:00:00.000Z","user":"maryam","server":"S","database":"Niro12345",)"
    R"("operation":"merge","inputs":{"incorrect":"1","correct":"2"},"tables":[{"table":"Histories",)"
    R"("deleted":1,"moved":2,"written":0},{"table":"Students","deleted":1,"moved":0,"written":0}],)"
    R"("outcome":"done","journal":7})",
    "a line cut {\"time\"",
    R"({"time":"2026-03-02T23:30:00.000Z","user":"maryam","server":"S","database":"Niro12345",)"
    R"("operation":"student-save","inputs":{},"tables":[],"outcome":"failed","error":"خطا: boom"})",
    R"({"time":"2026-03-03T00:00:00.000Z","user":"maryam","server":"S","database":"Tosifi123",)"
    R"("operation":"remove-period","inputs":{},"tables":[{"table":"Students","deleted":2,"moved":0,)"
    R"("written":0}],"outcome":"previewed"})",
};

} // namespace

LogCommandTest::Result LogCommandTest::sabt(
    const QStringList &args, const QString &dataHome, const QByteArray &timeZone)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("TZ"), QString::fromLatin1(timeZone));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("SABT_BINARY"), QStringList { QStringLiteral("log") } + args);
    Result result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

void LogCommandTest::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("the program's data folder is chosen through XDG_DATA_HOME");
#endif
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    const QString folder = QDir(m_dataHome.path()).filePath(QStringLiteral("sabt"));
    QVERIFY(QDir().mkpath(folder));
    QFile log(QDir(folder).filePath(QStringLiteral("changes.log")));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write(kLines.join('\n') + '\n');
}

void LogCommandTest::text()
{
    const Result result = sabt({}, m_dataHome.path());
    QCOMPARE(result.status, 0);
    QCOMPARE(QString::fromUtf8(result.out),
        QStringLiteral(
            "2026-03-01T08:00:00.000Z  merge  Niro12345  done  Histories 3, Students 1  journal 7\n"
            "2026-03-02T23:30:00.000Z  student-save  Niro12345  failed  -  خطا: boom\n"
            "2026-03-03T00:00:00.000Z  remove-period  Tosifi123  previewed  Students 2\n"));
    QVERIFY2(QString::fromUtf8(result.err).contains(QLatin1Char('2')), result.err.constData());
    QCOMPARE(result.err.count('\n'), 1);
}

void LogCommandTest::json()
{
    const Result result = sabt({ QStringLiteral("--json") }, m_dataHome.path());
    QCOMPARE(result.status, 0);
    QJsonParseError error;
    const QJsonArray lines = QJsonDocument::fromJson(result.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(lines.size(), 3);
    for (int i : { 0, 2, 3 })
        QCOMPARE(lines[i == 0 ? 0 : i - 1].toObject(), QJsonDocument::fromJson(kLines[i]).object());
}

void LogCommandTest::since_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<QByteArray>("timeZone");
    QTest::addColumn<QStringList>("databases");
    const QStringList lastTwo = { QStringLiteral("Niro12345"), QStringLiteral("Tosifi123") };
    QTest::newRow("a date: from its start") << "2026-03-02" << QByteArray("UTC") << lastTwo;
    QTest::newRow("a date in local time") << "2026-03-03" << QByteArray("Asia/Tehran") << lastTwo;
    QTest::newRow("the very time of a change") << "2026-03-02T23:30:00Z" << QByteArray("UTC") << lastTwo;
    QTest::newRow("with an offset") << "2026-03-03T03:00:00+03:30" << QByteArray("UTC") << lastTwo;
    QTest::newRow("a millisecond later")
        << "2026-03-02T23:30:00.001Z" << QByteArray("UTC") << QStringList { QStringLiteral("Tosifi123") };
    QTest::newRow("a date and time in local time")
        << "2026-03-01T11:30:00" << QByteArray("Asia/Tehran")
        << QStringList { QStringLiteral("Niro12345"), QStringLiteral("Niro12345"),
               QStringLiteral("Tosifi123") };
    QTest::newRow("after every change") << "2027-01-01" << QByteArray("UTC") << QStringList();
}

void LogCommandTest::since()
{
    QFETCH(QString, since);
    QFETCH(QByteArray, timeZone);
    QFETCH(QStringList, databases);
    const Result result
        = sabt({ QStringLiteral("--json"), QStringLiteral("--since"), since }, m_dataHome.path(), timeZone);
    QCOMPARE(result.status, 0);
    QStringList found;
    for (const QJsonValue &line : QJsonDocument::fromJson(result.out).array())
        found << line.toObject().value(QStringLiteral("database")).toString();
    QCOMPARE(found, databases);
}

void LogCommandTest::badSince_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("a word") << QStringList { QStringLiteral("--since"), QStringLiteral("yesterday") };
    QTest::newRow("month 13") << QStringList { QStringLiteral("--since"), QStringLiteral("2026-13-01") };
    QTest::newRow("no value") << QStringList { QStringLiteral("--since") };
    QTest::newRow("a database") << QStringList { QStringLiteral("--db"), QStringLiteral("x.sqlite") };
}

void LogCommandTest::badSince()
{
    QFETCH(QStringList, args);
    const Result result = sabt(args, m_dataHome.path());
    QCOMPARE(result.status, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains("usage: sabt log"), result.err.constData());
}

void LogCommandTest::noLogYet()
{
    QTemporaryDir empty;
    const Result text = sabt({}, empty.path());
    QCOMPARE(text.status, 0);
    QCOMPARE(text.out, QByteArray());
    QCOMPARE(text.err, QByteArray());
    QCOMPARE(sabt({ QStringLiteral("--json") }, empty.path()).out, QByteArray("[]\n"));
}

SABT_TEST(LogCommandTest)
#include "tst_logcommand.moc"
