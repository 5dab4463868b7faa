#include "support/TestRegistry.h"

#include "app/AccountName.h"
#include "changelog/ChangeLog.h"
#include "changelog/RowsBefore.h"
#include "support/SchoolProviders.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace sabt;

Q_DECLARE_METATYPE(sabt::ChangeRecord::Outcome)

namespace {

ChangeRecord sampleRecord(ChangeRecord::Outcome outcome = ChangeRecord::Outcome::Done)
{
    ChangeRecord record;
    record.operation = QStringLiteral("merge");
    record.server = QStringLiteral("SCHOOL\\SQLEXPRESS,1433");
    record.database = QStringLiteral("Niro12345");
    record.inputs = QJsonObject { { QStringLiteral("incorrect"), QStringLiteral("1001") },
        { QStringLiteral("correct"), QStringLiteral("۲۰۰۲") } };
    record.tables = { { QStringLiteral("Histories"), 1, 2, 0 }, { QStringLiteral("Students"), 1, 0, 3 } };
    record.outcome = outcome;
    return record;
}

TableRows sampleRows()
{
    return { QStringLiteral("Histories"), { QStringLiteral("StudentCode"), QStringLiteral("Name") },
        { { QVariant::fromValue<qint64>(1001), QStringLiteral("علی") },
            { QVariant::fromValue<qint64>(1001), QVariant() } } };
}

QByteArrayList logLines(const ChangeLog &log)
{
    QFile file(log.logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonObject lastLine(const ChangeLog &log)
{
    return QJsonDocument::fromJson(logLines(log).value(logLines(log).size() - 1)).object();
}

// The values of a table's rows as "type:value" texts, so that a value read
// back with another type (a number as text, a null as empty text) shows.
QStringList typedValues(const TableRows &table)
{
    QStringList values;
    for (const auto &row : table.rows) {
        for (const QVariant &value : row) {
            if (value.isNull())
                values << QStringLiteral("null");
            else if (value.typeId() == QMetaType::QByteArray)
                values << QStringLiteral("bytes:") + QString::fromLatin1(value.toByteArray().toHex());
            else
                values << QStringLiteral("%1:%2").arg(
                    QString::fromLatin1(value.typeName()), value.toString());
        }
    }
    return values;
}

} // namespace

class ChangeLogTest : public QObject {
    Q_OBJECT
private slots:
    void lineHoldsEveryField();
    void outcomes_data();
    void outcomes();
    void journalKeepsEveryColumn_data();
    void journalKeepsEveryColumn();
    void filesReadableByTheUserOnly();
    void unwritableLogReturnsAReason_data();
    void unwritableLogReturnsAReason();
    void concurrentAppendsKeepWholeLines();
    void damagedLineSkippedWithANote();
};

void ChangeLogTest::lineHoldsEveryField()
{
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("new/folder")));
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    QCOMPARE(log.append(sampleRecord()), std::nullopt);

    const QByteArrayList lines = logLines(log);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("{\"time\":\""), lines[0].constData());
    const QJsonObject line = QJsonDocument::fromJson(lines[0]).object();
    const QString time = line.value(QStringLiteral("time")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                 .match(time)
                 .hasMatch(),
        qPrintable(time));
    const QDateTime logged = QDateTime::fromString(time, Qt::ISODateWithMs);
    QVERIFY(logged >= before && logged <= QDateTime::currentDateTimeUtc());
    const QString user = qEnvironmentVariableIsEmpty("USER") ? accountName() : qEnvironmentVariable("USER");
    QCOMPARE(line.value(QStringLiteral("user")).toString(), user);
    QCOMPARE(line.value(QStringLiteral("server")).toString(), QStringLiteral("SCHOOL\\SQLEXPRESS,1433"));
    QCOMPARE(line.value(QStringLiteral("database")).toString(), QStringLiteral("Niro12345"));
    QCOMPARE(line.value(QStringLiteral("operation")).toString(), QStringLiteral("merge"));
    QCOMPARE(line.value(QStringLiteral("inputs")).toObject(), sampleRecord().inputs);
    QVERIFY2(
        lines[0].contains("\"tables\":[{\"table\":\"Histories\",\"deleted\":1,\"moved\":2,\"written\":0},"
                          "{\"table\":\"Students\",\"deleted\":1,\"moved\":0,\"written\":3}]"),
        lines[0].constData());
    QCOMPARE(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    QVERIFY(!line.contains(QStringLiteral("error")));
    QVERIFY2(!line.contains(QStringLiteral("journal")), "a change without rows before has no entry");
    QVERIFY(!QFile::exists(log.journalPath()));

    // A second change goes on a line of its own after the first.
    QCOMPARE(log.append(sampleRecord()), std::nullopt);
    QCOMPARE(logLines(log).size(), 2);
    QCOMPARE(logLines(log)[0], lines[0]);
}

void ChangeLogTest::outcomes_data()
{
    QTest::addColumn<ChangeRecord::Outcome>("outcome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keepsRows");
    QTest::newRow("done keeps the rows before") << ChangeRecord::Outcome::Done << "done" << true;
    QTest::newRow("previewed changed no row") << ChangeRecord::Outcome::Previewed << "previewed" << false;
    QTest::newRow("failed with rows of a part that stayed")
        << ChangeRecord::Outcome::Failed << "failed" << true;
}

void ChangeLogTest::outcomes()
{
    QFETCH(ChangeRecord::Outcome, outcome);
    QFETCH(QString, name);
    QFETCH(bool, keepsRows);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    ChangeRecord record = sampleRecord(outcome);
    record.before = { sampleRows() };
    if (outcome == ChangeRecord::Outcome::Failed)
        record.error = QStringLiteral("خطا: boom");
    QCOMPARE(log.append(record), std::nullopt);

    const QJsonObject line = lastLine(log);
    QCOMPARE(line.value(QStringLiteral("outcome")).toString(), name);
    QCOMPARE(line.contains(QStringLiteral("error")), outcome == ChangeRecord::Outcome::Failed);
    if (outcome == ChangeRecord::Outcome::Failed)
        QCOMPARE(line.value(QStringLiteral("error")).toString(), QStringLiteral("خطا: boom"));
    QCOMPARE(line.contains(QStringLiteral("journal")), keepsRows);
    if (keepsRows)
        QCOMPARE(log.journalRows(line.value(QStringLiteral("journal")).toInteger()).size(), size_t(1));
}

void ChangeLogTest::journalKeepsEveryColumn_data()
{
    test::addSchoolProviderRows();
}

// Rows read from a real table on every provider go into the journal and come
// back with every column, value and type.
void ChangeLogTest::journalKeepsEveryColumn()
{
    QFETCH(QString, provider);
    test::TestDatabase database(provider, QStringLiteral("journal"));
    db::Connection &connection = database.setup();
    connection.execute(
        QStringLiteral("create table kept (Code bigint, Name nvarchar(50), Photo varbinary(100),"
                       " Score float, Note nvarchar(10))"));
    const QByteArray bytes("\x00\xff\xd8 jpeg\x01", 9);
    auto insert = connection.prepare(
        QStringLiteral("insert into kept (Code, Name, Photo, Score, Note) values (?, ?, ?, 2.5, ?)"));
    insert->bindAll(
        std::numeric_limits<std::int64_t>::max(), QStringLiteral("یکی کاف پ ك ي"), bytes, nullptr);
    insert->exec();
    insert->reset();
    insert->bindAll(std::numeric_limits<std::int64_t>::min(), QString(), QByteArray(), QStringLiteral("x"));
    insert->exec();
    insert.reset();

    auto query = connection.prepare(QStringLiteral("select * from kept order by Code desc"));
    const TableRows rows = readRowsBefore(QStringLiteral("kept"), *query);
    query.reset();
    QCOMPARE(rows.columns.join(QLatin1Char(',')).toLower(), QStringLiteral("code,name,photo,score,note"));
    const QStringList expected = { QStringLiteral("qlonglong:9223372036854775807"),
        QStringLiteral("QString:یکی کاف پ ك ي"),
        QStringLiteral("bytes:") + QString::fromLatin1(bytes.toHex()), QStringLiteral("double:2.5"),
        QStringLiteral("null"), QStringLiteral("qlonglong:-9223372036854775808"), QStringLiteral("QString:"),
        QStringLiteral("bytes:"), QStringLiteral("double:2.5"), QStringLiteral("QString:x") };
    QCOMPARE(typedValues(rows), expected);

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    ChangeRecord record = sampleRecord();
    record.before = { rows, sampleRows() };
    QCOMPARE(log.append(record), std::nullopt);
    ChangeRecord other = sampleRecord();
    other.before = { sampleRows() };
    QCOMPARE(log.append(other), std::nullopt);

    const QByteArrayList lines = logLines(log);
    const qint64 entry
        = QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("journal")).toInteger();
    const qint64 next
        = QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("journal")).toInteger();
    QVERIFY(entry > 0);
    QVERIFY(next != entry);
    const std::vector<TableRows> kept = log.journalRows(entry);
    QCOMPARE(kept.size(), size_t(2));
    QCOMPARE(kept[0].table, QStringLiteral("kept"));
    QCOMPARE(kept[0].columns, rows.columns);
    QCOMPARE(typedValues(kept[0]), expected);
    QCOMPARE(kept[1].columns, sampleRows().columns);
    QCOMPARE(typedValues(kept[1]), typedValues(sampleRows()));
    QCOMPARE(log.journalRows(next).size(), size_t(1));
}

void ChangeLogTest::filesReadableByTheUserOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are Unix's");
#else
    // With no umask at all, only the program's own choice keeps others out.
    const mode_t umaskBefore = umask(0);
    QTemporaryDir dir;
    ChangeLog log(dir.filePath(QStringLiteral("data")));
    ChangeRecord record = sampleRecord();
    record.before = { sampleRows() };
    const auto problem = log.append(record);
    umask(umaskBefore);
    QCOMPARE(problem, std::nullopt);
    const auto mode = [](const QString &path) {
        struct stat info { };
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    };
    QCOMPARE(mode(log.logPath()), 0600);
    QCOMPARE(mode(log.journalPath()), 0600);
    QCOMPARE(mode(log.folder()), 0700);
#endif
}

void ChangeLogTest::unwritableLogReturnsAReason_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("lineWritten");
    QTest::newRow("folder is a file") << "folder" << false;
    QTest::newRow("log is a folder") << "changes.log" << false;
    QTest::newRow("journal is a folder: the line says so") << "journal.sqlite" << true;
}

void ChangeLogTest::unwritableLogReturnsAReason()
{
    QFETCH(QString, blocked);
    QFETCH(bool, lineWritten);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    if (blocked == QLatin1String("folder")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(QDir(folder).filePath(blocked)));
    }
    ChangeLog log(folder);
    ChangeRecord record = sampleRecord();
    record.before = { sampleRows() };
    std::optional<QString> reason;
    try {
        reason = log.append(record);
    } catch (...) {
        QFAIL("append threw");
    }
    QVERIFY(reason);
    QVERIFY2(reason->contains(QStringLiteral("نشد")), qPrintable(*reason));
    QCOMPARE(QFileInfo(log.logPath()).isFile(), lineWritten);
    if (lineWritten) {
        const QJsonObject line = lastLine(log);
        QVERIFY(!line.contains(QStringLiteral("journal")));
        QCOMPARE(line.value(QStringLiteral("journalError")).toString(), *reason);
    }
}

// Appends at once (threads here; to the file system the same as processes:
// each append opens the files on its own) leave whole lines and an entry each.
void ChangeLogTest::concurrentAppendsKeepWholeLines()
{
    QTemporaryDir dir;
    constexpr int writers = 4;
    constexpr int appends = 40;
    std::vector<std::thread> threads;
    std::atomic<int> problems = 0;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&dir, &problems, w] {
            ChangeLog log(dir.path());
            ChangeRecord record = sampleRecord();
            record.inputs.insert(QStringLiteral("writer"), w);
            record.inputs.insert(QStringLiteral("padding"), QString(3000, QChar(0x06CC)));
            record.before = { sampleRows() };
            for (int i = 0; i < appends; ++i) {
                if (log.append(record))
                    ++problems;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(problems.load(), 0);

    const ChangeLog::Reading reading = ChangeLog(dir.path()).read();
    QCOMPARE(reading.notes, QStringList());
    QCOMPARE(int(reading.lines.size()), writers * appends);
    QSet<qint64> entries;
    for (const QJsonObject &line : reading.lines)
        entries.insert(line.value(QStringLiteral("journal")).toInteger());
    QCOMPARE(entries.size(), writers * appends);
}

void ChangeLogTest::damagedLineSkippedWithANote()
{
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    QCOMPARE(log.read().lines.size(), size_t(0));
    QCOMPARE(log.append(sampleRecord()), std::nullopt);
    {
        QFile file(log.logPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("not json at all\n[1,2]\n\n{\"time\":\"2026-01-0");
    }
    QCOMPARE(log.append(sampleRecord()), std::nullopt);

    const ChangeLog::Reading reading = log.read();
    QCOMPARE(reading.lines.size(), size_t(2));
    QCOMPARE(reading.notes.size(), 3);
    QVERIFY2(reading.notes[0].contains(QLatin1Char('2')), qPrintable(reading.notes[0]));
    QVERIFY2(reading.notes[1].contains(QLatin1Char('3')), qPrintable(reading.notes[1]));
    QVERIFY2(reading.notes[2].contains(QLatin1Char('5')), qPrintable(reading.notes[2]));
}

SABT_TEST(ChangeLogTest)
#include "tst_changelog.moc"
