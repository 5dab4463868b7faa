/*
 * Four changes are written straight into a journal under a temporary data home, and the built
 * program is then started as a separate process to list them. initTestCase fills the journal,
 * which Qt Test runs before the other slots, so the expected ids, counts and texts rest on the
 * order of its writes. The helper sabt() starts the program with a chosen data home and time zone
 * and hands back its exit status and both outputs. The tests compare these with exact text, parsed
 * JSON or a usage error; noLogYet alone uses a different, empty folder.
 */
#include "support/TestRegistry.h"

#include "changelog/ChangeJournal.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// "sabt log" run as a user would, on a log written beforehand in the data
// folder the program is given (XDG_DATA_HOME).
class LogCommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void text_data();
    void text();
    void json();
    void since_data();
    void since();
    void badSince_data();
    void badSince();
    void noLogYet();

private:
    // The status stays -1, with both outputs empty, when the program crashes or doesn't end in
    // time, so a comparison with 0 or 2 fails then.
    struct Result {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    // The zone defaults to UTC, so that a test that passes none doesn't depend on the zone of the
    // machine it runs on.
    Result sabt(const QStringList &args, const QString &dataHome, const QByteArray &timeZone = "UTC");

    QTemporaryDir m_dataHome;
};

namespace {

// The time goes to the journal as this very text. The error is read as UTF-8 because it may hold
// Persian; operation and database are read as Latin-1.
struct Entry {
    const char *time;
    const char *operation;
    const char *database;
    ChangeRecord::Outcome outcome;
    std::vector<TableChange> tables;
    const char *error;
};

// Written as a run leaves them: a merge with its rows, a failed save, a
// preview, and a change whose program was killed after its journal was
// written (its process gone).
const std::vector<Entry> kEntries = {
    { "2026-03-01T08:00:00.000Z", "merge", "Niro12345", ChangeRecord::Outcome::Done,
        { { QStringLiteral("Histories"), 1, 2, 0 }, { QStringLiteral("Students"), 1, 0, 0 } }, "" },
    { "2026-03-02T23:30:00.000Z", "student-save", "Niro12345", ChangeRecord::Outcome::Failed, {},
        "خطا: boom" },
    { "2026-03-03T00:00:00.000Z", "remove-period", "Tosifi123", ChangeRecord::Outcome::Previewed,
        { { QStringLiteral("Students"), 2, 0, 0 } }, "" },
};

// These stored rows give the "kept 2" of the listing. They are counted apart from the table counts
// of a change: the merge reports 1 deleted and 2 moved in Histories, 3 in all, yet keeps 2.
TableRows twoRows()
{
    return TableRows(QStringLiteral("Histories"), { QStringLiteral("StudentCode") },
        { { QVariant::fromValue<qint64>(1) }, { QVariant::fromValue<qint64>(1) } });
}

// The id of a process that has ended.
qint64 goneProcess()
{
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForStarted();
    // Read while QProcess still holds the process: after waitForFinished() it would give 0. That
    // wait also reaps the child, so that the id doesn't linger as a zombie's.
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

LogCommandTest::Result LogCommandTest::sabt(
    const QStringList &args, const QString &dataHome, const QByteArray &timeZone)
{
    QProcess process;
    // The child gets the whole environment of the test with two variables replaced, so it still
    // finds what it needs to start, and the test's own environment stays as it was.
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
    // A skip here skips every test of the class, not just this function.
    QSKIP("the program's data folder is chosen through XDG_DATA_HOME");
#endif
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    const QString folder = QDir(m_dataHome.path()).filePath(QStringLiteral("sabt"));
    // SQLite creates a missing database file but not a missing folder.
    QVERIFY(QDir().mkpath(folder));
    ChangeJournal journal(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
    for (const Entry &entry : kEntries) {
        ChangeRecord record;
        record.operation = QString::fromLatin1(entry.operation);
        record.server = QStringLiteral("S");
        record.database = QString::fromLatin1(entry.database);
        record.inputs = { { QStringLiteral("code"), QStringLiteral("1") } };
        record.tables = entry.tables;
        record.outcome = entry.outcome;
        record.error = QString::fromUtf8(entry.error);
        const std::int64_t id
            = journal.begin(record, QString::fromLatin1(entry.time), QStringLiteral("maryam"));
        // Only the finished merge gets a part, written and then marked as committed before
        // finish(). The failed and the previewed change therefore list "kept 0".
        if (record.outcome == ChangeRecord::Outcome::Done) {
            journal.writePart(id, 1, { twoRows() });
            journal.partCommitted(id, 1);
        }
        journal.finish(id, record);
    }
    ChangeRecord killed;
    killed.operation = QStringLiteral("national-codes");
    killed.server = QStringLiteral("S");
    killed.database = QStringLiteral("Niro12345");
    const std::int64_t id
        = journal.begin(killed, QStringLiteral("2026-03-04T10:00:00.000Z"), QStringLiteral("ali"));
    // Neither partCommitted() nor finish() follows, so the journal holds a part whose fate was
    // never recorded. The program has to list this change as unknown and name part 1.
    journal.writePart(id, 1, { twoRows() });
    db::SqliteConnection raw(QDir(folder).filePath(QStringLiteral("journal.sqlite")));
    // The pid is set directly in the file, to a process that has ended. The test's own process is
    // still running when the program reads the log, so its id couldn't stand for a killed one.
    auto stop = raw.prepare(QStringLiteral("update changes set pid = ? where id = ?"));
    stop->bindAll(std::int64_t(goneProcess()), id);
    stop->exec();
}

// Each line gives the time as kept, then the Solar Hijri date and time on
// the local clock (in Tehran the second change is on the next day).
void LogCommandTest::text_data()
{
    QTest::addColumn<QByteArray>("timeZone");
    QTest::addColumn<QStringList>("times");
    QTest::newRow("UTC") << QByteArray("UTC")
                         << QStringList { QStringLiteral("1404/12/10 08:00:00"),
                                QStringLiteral("1404/12/11 23:30:00"), QStringLiteral("1404/12/12 00:00:00"),
                                QStringLiteral("1404/12/13 10:00:00") };
    // Tehran is 3:30 ahead of UTC: 23:30 on 12/11 becomes 03:00 on 12/12, the same day as the
    // third change at 03:30.
    QTest::newRow("Tehran") << QByteArray("Asia/Tehran")
                            << QStringList { QStringLiteral("1404/12/10 11:30:00"),
                                   QStringLiteral("1404/12/12 03:00:00"),
                                   QStringLiteral("1404/12/12 03:30:00"),
                                   QStringLiteral("1404/12/13 13:30:00") };
}

void LogCommandTest::text()
{
    QFETCH(QByteArray, timeZone);
    QFETCH(QStringList, times);
    const Result result = sabt({}, m_dataHome.path(), timeZone);
    QCOMPARE(result.status, 0);
    // The whole output is compared, spacing included. A change without tables shows "-", and an
    // error text ends the line only where there is one.
    QCOMPARE(QString::fromUtf8(result.out),
        QStringLiteral(
            "1  2026-03-01T08:00:00.000Z %1  merge  Niro12345  done  Histories 3, Students 1  kept 2\n"
            "2  2026-03-02T23:30:00.000Z %2  student-save  Niro12345  failed  -  kept 0  خطا: boom\n"
            "3  2026-03-03T00:00:00.000Z %3  remove-period  Tosifi123  previewed  Students 2  kept 0\n"
            "4  2026-03-04T10:00:00.000Z %4  national-codes  Niro12345  unknown  -  kept 2  "
            "برنامه پيش از آن‌كه بداند بخش 1 ثبت شد يا نه بسته شد.\n")
            .arg(times[0], times[1], times[2], times[3]));
    QCOMPARE(result.err, QByteArray());
}

void LogCommandTest::json()
{
    const Result result = sabt({ QStringLiteral("--json") }, m_dataHome.path());
    QCOMPARE(result.status, 0);
    QJsonParseError error;
    const QJsonArray lines = QJsonDocument::fromJson(result.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(lines.size(), 4);
    // Objects are compared, so the order of keys doesn't matter, but an extra key, such as an
    // empty "error", would fail.
    QCOMPARE(lines[0].toObject(),
        QJsonDocument::fromJson(
            R"({"id":1,"time":"2026-03-01T08:00:00.000Z","user":"maryam","server":"S","database":"Niro12345",)"
            R"("operation":"merge","inputs":{"code":"1"},"tables":[{"table":"Histories","deleted":1,"moved":2,)"
            R"("written":0},{"table":"Students","deleted":1,"moved":0,"written":0}],"outcome":"done",)"
            R"("rowsKept":2})")
            .object());
    QCOMPARE(lines[1].toObject().value(QStringLiteral("error")).toString(), QStringLiteral("خطا: boom"));
    QCOMPARE(lines[3].toObject().value(QStringLiteral("outcome")).toString(), QStringLiteral("unknown"));
}

void LogCommandTest::since_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<QByteArray>("timeZone");
    QTest::addColumn<QStringList>("databases");
    // The databases of changes 2 to 4. Niro12345 occurs in several changes, so the length and
    // order of the list show where it begins.
    const QStringList fromTheSecond
        = { QStringLiteral("Niro12345"), QStringLiteral("Tosifi123"), QStringLiteral("Niro12345") };
    QTest::newRow("a date: from its start") << "2026-03-02" << QByteArray("UTC") << fromTheSecond;
    // Midnight in Tehran is 20:30 UTC on 2 March, before the second change at 23:30. Taken as UTC,
    // the date would leave that change out.
    QTest::newRow("a date in local time") << "2026-03-03" << QByteArray("Asia/Tehran") << fromTheSecond;
    QTest::newRow("the very time of a change")
        << "2026-03-02T23:30:00Z" << QByteArray("UTC") << fromTheSecond;
    // 03:00 at +03:30 is 23:30 UTC the day before, exactly the second change's time; the bound
    // includes it.
    QTest::newRow("with an offset") << "2026-03-03T03:00:00+03:30" << QByteArray("UTC") << fromTheSecond;
    QTest::newRow("a millisecond later")
        << "2026-03-02T23:30:00.001Z" << QByteArray("UTC")
        << QStringList { QStringLiteral("Tosifi123"), QStringLiteral("Niro12345") };
    // 11:30 in Tehran is 08:00 UTC, the first change's own time, so all four are listed.
    QTest::newRow("a date and time in local time")
        << "2026-03-01T11:30:00" << QByteArray("Asia/Tehran")
        << QStringList { QStringLiteral("Niro12345"), QStringLiteral("Niro12345"),
               QStringLiteral("Tosifi123"), QStringLiteral("Niro12345") };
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
    // The log command takes no database, so this option is a usage error like the malformed times.
    QTest::newRow("a database") << QStringList { QStringLiteral("--db"), QStringLiteral("x.sqlite") };
}

void LogCommandTest::badSince()
{
    QFETCH(QStringList, args);
    const Result result = sabt(args, m_dataHome.path());
    // Status 2 tells a refused command line from a crash, which would leave -1. Nothing may be
    // listed before the refusal.
    QCOMPARE(result.status, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains("usage: sabt log"), result.err.constData());
}

// Without a journal the command still succeeds: the text form prints nothing, while the JSON form
// prints an empty array, so that its output still parses.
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
