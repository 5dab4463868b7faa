// The national-code benchmark on the test server: the conversion against
// the set-based T-SQL script, each on a database of its own with the same
// students, and the undo of the conversion.
#include "BenchTiming.h"
#include "NationalCodesBench.h"
#include "changelog/LoggedChange.h"
#include "connect/SchoolConnection.h"
#include "corrections/CodeMerge.h"
#include "db/OdbcConnection.h"
#include "schooldb/Schema.h"
#include "undo/ChangeUndo.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

using namespace sabt;
using namespace bench;

namespace {

constexpr int kServerStudents = 2000;

// Round trips on the test server: FreeTDS logs every packet it sends; a
// request ends with a packet whose status byte has the end-of-message bit.
int requestsLogged(const QString &dump, qint64 from)
{
    QFile file(dump);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    file.seek(from);
    int requests = 0;
    bool sending = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (sending) {
            const QList<QByteArray> bytes = line.simplified().split(' ');
            if (bytes.size() > 2 && (bytes[2].toInt(nullptr, 16) & 1))
                ++requests;
            sending = false;
        }
        sending = line.contains("Sending packet");
    }
    return requests;
}

// A school database on the test server with kServerStudents students,
// each enrolled in three years and listed for conversion to a national code
// that is no student's code.
std::unique_ptr<SchoolConnection> serverSchool(const QString &connectionString, const QString &name)
{
    {
        db::OdbcConnection master(connectionString, 10);
        master.execute(QStringLiteral("CREATE DATABASE ") + name);
    }
    const Dialect dialect(Dialect::Kind::SqlServer);
    auto connection = std::make_unique<SchoolConnection>(
        std::make_unique<db::OdbcConnection>(
            connectionString + QStringLiteral("Database=%1;").arg(name), 10, 0),
        dialect, QStringLiteral("Niro12345"));
    createSchema(connection->db(), Family::Niro, dialect);
    db::Transaction transaction(connection->db());
    auto fill = connection->prepare(QStringLiteral(
        "SET NOCOUNT ON;\n"
        "DECLARE @n int = ?, @s bigint = 1;\n"
        "WHILE @s <= @n\nBEGIN\n"
        "INSERT INTO dbo.Students (StudentCode, FirstName, LastName, NationalCode)"
        " VALUES (@s, N'علی', N'کیانی', convert(nvarchar(11), CAST(4000000000 AS bigint) + @s));\n"
        "INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade)"
        " VALUES (@s, 94, 1, 1), (@s, 95, 1, 1), (@s, 96, 1, 1);\n"
        "SET @s = @s + 1;\nEND"));
    fill->bindAll(kServerStudents);
    fill->exec();
    transaction.commit();
    return connection;
}

void dropServerSchool(const QString &connectionString, const QString &name)
{
    db::OdbcConnection master(connectionString, 10);
    master.execute(QStringLiteral("DROP DATABASE ") + name);
}

// The reference on the server: the set-based script of the SQLite reference
// in T-SQL, sent as one batch.
QString serverScript(SchoolConnection &connection, const WorkingContext &context)
{
    QString sql
        = QStringLiteral("SET NOCOUNT ON;\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\n"
                         "CREATE TABLE #pairs (i bigint PRIMARY KEY, c bigint NOT NULL);\n"
                         "INSERT INTO #pairs SELECT DISTINCT s.StudentCode, CAST(s.NationalCode AS bigint)"
                         " FROM dbo.Histories h INNER JOIN dbo.Students s ON (h.StudentCode = s.StudentCode)"
                         " WHERE h.Timeyear = %1 AND h.TimeDore = %2 AND s.NationalCode <> "
                         "convert(nvarchar(20), s.StudentCode);\n"
                         "CREATE INDEX pairs_c ON #pairs (c);\n")
              .arg(context.timeyear)
              .arg(context.timedore);
    sql += bench::mergeStatements(connection, QStringLiteral("#pairs"));
    return sql + QStringLiteral("COMMIT;\nDROP TABLE #pairs;\n");
}

// A fingerprint of every student-code table on the server: rows and the sum
// of the codes.
QString serverFingerprint(SchoolConnection &connection)
{
    QStringList parts;
    for (const auto &table : StudentCodeTables::read(connection).tables) {
        auto q = connection.prepare(
            QStringLiteral("SELECT count(*) AS n, convert(nvarchar(40), sum(CAST(%1 AS decimal(38, 0)))) AS s"
                           " FROM dbo.%2")
                .arg(connection.dialect().quote(table.codeColumn), connection.dialect().quote(table.name)));
        q->next();
        parts << QStringLiteral("%1:%2:%3").arg(table.name, q->text(0), q->text(1));
    }
    return parts.join(QLatin1Char(' '));
}

// The conversion on the test server against the set-based T-SQL script, each
// on a database of its own with the same students, and the undo of the
// conversion; the round trips of a conversion counted from FreeTDS's packet
// log.
} // namespace

void bench::benchServer()
{
    const QString connectionString = qEnvironmentVariable("SABT_TEST_MSSQL");
    if (connectionString.isEmpty()) {
        std::printf("test server: SABT_TEST_MSSQL not set, not measured\n");
        return;
    }
    const QString dump = qEnvironmentVariable("TDSDUMP");
    const QString stem = QStringLiteral("merge_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    WorkingContext context;
    context.timeyear = 96;
    context.timedore = 1;
    std::vector<double> ours, script, undo;
    bool same = true;
    bool undoneToStart = true;
    int converted = 0;
    int requests = -1;
    for (int run = 0; run < kRuns; ++run) {
        const QString mine = stem + QStringLiteral("_ours%1").arg(run);
        const QString theirs = stem + QStringLiteral("_script%1").arg(run);
        QString ourPrint;
        {
            auto connection = serverSchool(connectionString, mine);
            const QString start = serverFingerprint(*connection);
            QTemporaryDir logDir;
            ChangeLog log(logDir.path());
            const qint64 from = dump.isEmpty() ? 0 : QFileInfo(dump).size();
            auto t = Clock::now();
            std::int64_t entry = 0;
            const ConversionResult result = convertLogged(*connection, context, log, false, &entry);
            ours.push_back(seconds(t));
            if (!result.error.isEmpty())
                qFatal("server conversion: %s", qPrintable(result.error));
            converted = result.converted;
            requests = dump.isEmpty() ? -1 : requestsLogged(dump, from);
            ourPrint = serverFingerprint(*connection);
            t = Clock::now();
            runUndo(*connection, entry, false, log);
            undo.push_back(seconds(t));
            undoneToStart = undoneToStart && serverFingerprint(*connection) == start;
        }
        dropServerSchool(connectionString, mine);
        {
            auto connection = serverSchool(connectionString, theirs);
            const QString sql = serverScript(*connection, context);
            const auto t = Clock::now();
            connection->db().execute(sql);
            script.push_back(seconds(t));
            same = same && serverFingerprint(*connection) == ourPrint;
        }
        dropServerSchool(connectionString, theirs);
    }
    std::printf("test server: national codes, %d of %d students, median of %d runs:\n", converted,
        kServerStudents, kRuns);
    std::printf("  %-40s %8.3f s\n", "sabt (journal, batches of ~1 s)", median(ours));
    std::printf("  %-40s %8.3f s\n", "set-based T-SQL script, one batch", median(script));
    std::printf(
        "  ratio sabt / script: %.2f; same result: %s\n", median(ours) / median(script), same ? "yes" : "NO");
    std::printf("  %-40s %8.3f s\n", "undo of the conversion", median(undo));
    std::printf("  ratio undo / conversion: %.2f; every table as before: %s\n", median(undo) / median(ours),
        undoneToStart ? "yes" : "NO");
    if (requests < 0)
        std::printf("  run with TDSDUMP=FILE to count the round trips\n");
    else
        std::printf("  %d requests sent (%.3f per student)\n", requests, double(requests) / converted);
}
