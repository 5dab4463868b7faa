// National codes for 5,000 students of the current period on a
// 100,000-student demo database, by the program's own conversion (students
// in sets, journal included) against one hand-written set-based SQL script run by the
// sqlite3 shell on a copy of the same file; then the median time of one code
// merge on that database; the undo of the conversion from its journal is
// timed against the conversion itself, and again for students whose national
// codes collide. With SABT_TEST_MSSQL set, the same on the test server
// against a set-based T-SQL script, the round trips of the conversion
// counted from FreeTDS's packet log.
#include "BenchTiming.h"
#include "NationalCodesBench.h"
#include "changelog/LoggedChange.h"
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "corrections/CodeMerge.h"
#include "corrections/NationalCodeConversion.h"
#include "demo/DemoGenerator.h"
#include "undo/ChangeUndo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

using namespace sabt;
using namespace bench;

namespace {

constexpr int kStudents = 100000;
constexpr int kConverted = 5000;
constexpr int kMerges = 15;

// Leaves exactly kConverted students of the current period in the list:
// those whose national code is no student's code and no other listed
// student's national code, so that the set-based script, which moves every
// student at once, does the same as one merge after another. The others get
// their code as national code.
void keepConversions(const QString &path)
{
    auto connection = SchoolConnection::openFile(path);
    WorkingContext context;
    detectContext(*connection, context);
    std::set<std::int64_t> codes;
    {
        auto q = connection->prepare(QStringLiteral("SELECT StudentCode FROM dbo.Students"));
        while (q->next())
            codes.insert(q->int64(0));
    }
    std::set<std::int64_t> keep;
    std::set<std::int64_t> nationals;
    for (const ConversionPair &pair : listConversions(*connection, context)) {
        const auto national = StudentCode::parse(pair.nationalCode);
        if (keep.size() < size_t(kConverted) && national && !codes.count(national->value())
            && nationals.insert(national->value()).second)
            keep.insert(pair.studentCode.toLongLong());
    }
    db::Transaction transaction(connection->db());
    connection->db().execute(QStringLiteral("CREATE TEMP TABLE keep (code INTEGER PRIMARY KEY)"));
    auto insert = connection->prepare(QStringLiteral("INSERT INTO temp.keep VALUES (?)"));
    for (std::int64_t code : keep) {
        insert->reset();
        insert->bindAll(code);
        insert->exec();
    }
    auto update = connection->prepare(QStringLiteral(
        "UPDATE dbo.Students SET NationalCode = CAST(StudentCode AS TEXT) WHERE StudentCode NOT IN"
        " (SELECT code FROM temp.keep)"));
    update->exec();
    transaction.commit();
    std::printf("current period %d-%d: %zu students left to convert\n", context.timeyear, context.timedore,
        listConversions(*connection, context).size());
}

// The reference: every listed student moved at once, table by table, with
// the same collision rule, in one transaction.
QString setBasedScript(SchoolConnection &connection, const WorkingContext &context)
{
    QString sql = QStringLiteral(
        "BEGIN;\n"
        "CREATE TEMP TABLE pairs (i INTEGER PRIMARY KEY, c INTEGER NOT NULL);\n"
        "INSERT OR IGNORE INTO pairs SELECT s.StudentCode, CAST(s.NationalCode AS INTEGER)"
        " FROM dbo.Histories h INNER JOIN dbo.Students s ON (h.StudentCode = s.StudentCode)"
        " WHERE h.Timeyear = '%1' AND h.TimeDore = '%2' AND s.StudentCode <> s.NationalCode;\n"
        "CREATE INDEX temp.pairs_c ON pairs (c);\n")
                      .arg(context.timeyear)
                      .arg(context.timedore);
    sql += bench::mergeStatements(connection, QStringLiteral("pairs"));
    return sql + QStringLiteral("COMMIT;\n");
}

// A fingerprint of every student-code table: rows and the sum of the codes.
QString fingerprint(const QString &path)
{
    auto connection = SchoolConnection::openFile(path);
    QStringList parts;
    for (const auto &table : StudentCodeTables::read(*connection).tables) {
        const QString code = connection->dialect().quote(table.codeColumn);
        auto q = connection->prepare(QStringLiteral("SELECT count(*), sum(%1) FROM dbo.%2")
                                         .arg(code, connection->dialect().quote(table.name)));
        q->next();
        parts << QStringLiteral("%1:%2:%3").arg(table.name, q->text(0), q->text(1));
    }
    return parts.join(QLatin1Char(' '));
}

qint64 journalBytes(const ChangeLog &log)
{
    qint64 bytes = 0;
    for (const QString &suffix : { QString(), QStringLiteral("-wal") })
        bytes += QFileInfo(log.journalPath() + suffix).size();
    return bytes;
}

void benchConversion(const QTemporaryDir &dir, const QString &prepared)
{
    qint64 journal = 0;
    std::vector<double> ours, preview, shell, undo;
    QString ourPrint, shellPrint;
    const QString preparedPrint = fingerprint(prepared);
    bool undoneToStart = true;
    for (int run = 0; run < kRuns; ++run) {
        const QString mine = dir.filePath(QStringLiteral("ours/Niro12345.sqlite"));
        const QString theirs = dir.filePath(QStringLiteral("shell/Niro12345.sqlite"));
        QFile::remove(mine);
        QFile::remove(theirs);
        QFile::copy(prepared, mine);
        QFile::copy(prepared, theirs);

        // The preview runs the same statements in one transaction: the
        // difference is what a commit per student costs.
        auto t = Clock::now();
        {
            auto connection = SchoolConnection::openFile(mine);
            WorkingContext context;
            detectContext(*connection, context);
            ChangeLog log(dir.filePath(QStringLiteral("log-preview")));
            convertLogged(*connection, context, log, true);
        }
        preview.push_back(seconds(t));

        t = Clock::now();
        {
            auto connection = SchoolConnection::openFile(mine);
            WorkingContext context;
            detectContext(*connection, context);
            const QString folder = dir.filePath(QStringLiteral("log-%1").arg(run));
            ChangeLog log(folder);
            std::int64_t entry = 0;
            const ConversionResult result = convertLogged(*connection, context, log, false, &entry);
            if (!result.error.isEmpty() || result.converted != kConverted)
                qFatal("conversion: %d converted, %s", result.converted, qPrintable(result.error));
            ours.push_back(seconds(t));
            journal = journalBytes(log);
            ourPrint = fingerprint(mine);

            // The undo, from the journal, as the command line runs it.
            t = Clock::now();
            runUndo(*connection, entry, false, log);
            undo.push_back(seconds(t));
            undoneToStart = undoneToStart && fingerprint(mine) == preparedPrint;
        }

        QString script;
        {
            auto connection = SchoolConnection::openFile(prepared);
            WorkingContext context;
            detectContext(*connection, context);
            script
                = QStringLiteral("ATTACH '%1' AS dbo;\n").arg(theirs) + setBasedScript(*connection, context);
        }
        t = Clock::now();
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), QStringLiteral(":memory:") });
        sqlite.write(script.toUtf8());
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
            qFatal("sqlite3: %s", sqlite.readAllStandardError().constData());
        shell.push_back(seconds(t));
        shellPrint = fingerprint(theirs);
    }
    std::printf("national codes, %d students, median of %d runs:\n", kConverted, kRuns);
    std::printf("  %-40s %8.3f s\n", "sabt (journal, batches of ~1 s)", median(ours));
    std::printf("  %-40s %8.3f s\n", "sabt preview (one transaction)", median(preview));
    std::printf("  %-40s %8.3f s\n", "sqlite3 shell, set-based script", median(shell));
    std::printf("  ratio sabt / script: %.2f, preview / script: %.2f; same result: %s\n",
        median(ours) / median(shell), median(preview) / median(shell), ourPrint == shellPrint ? "yes" : "NO");
    std::printf("  journal: %lld bytes, %.0f bytes per converted student\n", static_cast<long long>(journal),
        double(journal) / kConverted);
    std::printf("  %-40s %8.3f s\n", "undo of the conversion (one transaction)", median(undo));
    std::printf("  ratio undo / conversion: %.2f; every table as before: %s\n", median(undo) / median(ours),
        undoneToStart ? "yes" : "NO");
}

// The same students with colliding national codes: every tenth shares the
// national code of the student listed before it, and every tenth after the
// fifth takes as national code the code of the student listed before it,
// so that the conversion deletes rows of codes it then moves others into.
// The run and its undo from the journal, timed in the same run.
void benchCollidingConversion(const QTemporaryDir &dir, const QString &prepared)
{
    const QString colliding = dir.filePath(QStringLiteral("colliding/Niro12345.sqlite"));
    QDir().mkpath(QFileInfo(colliding).path());
    QFile::remove(colliding);
    QFile::copy(prepared, colliding);
    int collisions = 0;
    {
        auto connection = SchoolConnection::openFile(colliding);
        WorkingContext context;
        detectContext(*connection, context);
        const std::vector<ConversionPair> pairs = listConversions(*connection, context);
        db::Transaction transaction(connection->db());
        auto update = connection->prepare(
            QStringLiteral("UPDATE dbo.Students SET NationalCode = ? WHERE StudentCode = ?"));
        for (size_t i = 1; i < pairs.size(); ++i) {
            if (i % 10 != 0 && i % 10 != 5)
                continue;
            update->reset();
            update->bindAll(i % 10 == 0 ? pairs[i - 1].nationalCode : pairs[i - 1].studentCode,
                std::int64_t(pairs[i].studentCode.toLongLong()));
            update->exec();
            ++collisions;
        }
        transaction.commit();
    }
    const QString start = fingerprint(colliding);
    std::vector<double> run, undo;
    bool undoneToStart = true;
    const QString copy = dir.filePath(QStringLiteral("colliding/copy/Niro12345.sqlite"));
    QDir().mkpath(QFileInfo(copy).path());
    for (int r = 0; r < kRuns; ++r) {
        QFile::remove(copy);
        QFile::copy(colliding, copy);
        auto connection = SchoolConnection::openFile(copy);
        WorkingContext context;
        detectContext(*connection, context);
        ChangeLog log(dir.filePath(QStringLiteral("log-colliding-%1").arg(r)));
        std::int64_t entry = 0;
        auto t = Clock::now();
        const ConversionResult result = convertLogged(*connection, context, log, false, &entry);
        run.push_back(seconds(t));
        if (!result.error.isEmpty())
            qFatal("colliding conversion: %s", qPrintable(result.error));
        t = Clock::now();
        runUndo(*connection, entry, false, log);
        undo.push_back(seconds(t));
        undoneToStart = undoneToStart && fingerprint(copy) == start;
    }
    std::printf("national codes with %d colliding students of %d, median of %d runs:\n", collisions,
        kConverted, kRuns);
    std::printf("  %-40s %8.3f s\n", "sabt conversion (journal)", median(run));
    std::printf("  %-40s %8.3f s\n", "undo of the conversion", median(undo));
    std::printf("  ratio undo / conversion: %.2f; every table as before: %s\n", median(undo) / median(run),
        undoneToStart ? "yes" : "NO");
}

void benchMerge(const QTemporaryDir &dir, const QString &path)
{
    ChangeLog log(dir.filePath(QStringLiteral("log-merge")));
    auto connection = SchoolConnection::openFile(path);
    std::vector<std::int64_t> codes;
    {
        auto q = connection->prepare(QStringLiteral("SELECT StudentCode FROM dbo.Histories GROUP BY "
                                                    "StudentCode ORDER BY count(*) DESC, StudentCode"));
        while (q->next() && codes.size() < size_t(2 * kMerges))
            codes.push_back(q->int64(0));
    }
    std::vector<double> times;
    std::int64_t rows = 0;
    for (int m = 0; m < kMerges; ++m) {
        const auto t = Clock::now();
        const ChangeRecord record = runLoggedChange(
            *connection, QStringLiteral("merge"), {}, false,
            [&](ChangeGate &gate) {
                return mergeStudentCodes(*connection, StudentCodeTables::read(*connection),
                    StudentCode::fromText(QString::number(codes[size_t(2 * m)])),
                    StudentCode::fromText(QString::number(codes[size_t(2 * m + 1)])), gate);
            },
            log)
                                        .record;
        times.push_back(seconds(t) * 1000);
        for (const TableChange &change : record.tables)
            rows += change.deleted + change.moved;
    }
    std::printf(
        "one merge (catalog read included), %d merges of students with the most rows, %lld rows in all:\n"
        "  median %.2f ms\n",
        kMerges, static_cast<long long>(rows), median(times));
}

} // namespace

// The conversion as the window and the command line run it: through the
// change log, its journal written before each batch commits. An argument
// "sqlite" or "server" runs that part alone.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList parts = app.arguments().mid(1);
    if (parts.contains(QStringLiteral("server")) && !parts.contains(QStringLiteral("sqlite"))) {
        benchServer();
        return 0;
    }
    QTemporaryDir dir;
    if (!QDir(dir.path()).mkpath(QStringLiteral("ours")) || !QDir(dir.path()).mkpath(QStringLiteral("shell")))
        qFatal("no temporary folder");
    DemoOptions options;
    options.directory = dir.path();
    options.students = kStudents;
    std::printf("generating %d students per demo database...\n", kStudents);
    generateDemo(options);
    const QString prepared = dir.filePath(QStringLiteral("Niro12345.sqlite"));
    keepConversions(prepared);
    benchConversion(dir, prepared);
    benchCollidingConversion(dir, prepared);
    benchMerge(dir, prepared);
    if (parts.isEmpty() || parts.contains(QStringLiteral("server")))
        benchServer();
    return 0;
}
