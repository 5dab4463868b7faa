// Demo generator throughput against the sqlite3 shell running a plain SQL
// script of the same Students rows into a database of the same schema; and,
// when SABT_TEST_MSSQL names a SQL Server, the same demo written to that
// server against the same demo written to files, in the same run.
#include "BenchTiming.h"
#include "db/Error.h"
#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoServer.h"
#include "schooldb/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sabt;
using namespace bench;

namespace {

// Measures how many rows per second the demo generator writes, and sets that against the sqlite3
// shell inserting the same Students rows from a script. The main function generates the demo,
// counts its rows through countRows, turns one database's Students table into SQL with
// writeScript, and times the shell on an empty database with that schema. If a server is
// configured, compareWithServer then repeats the demo to files and to the server and compares the
// medians. Row counts are taken outside the timed parts.
std::int64_t countRows(const QString &path)
{
    db::SqliteConnection c(path);
    QStringList tables;
    auto list = c.prepare(QStringLiteral("select name from sqlite_master where type = 'table'"));
    while (list->next())
        tables.append(list->text(0));
    const Dialect dialect(Dialect::Kind::Sqlite);
    std::int64_t rows = 0;
    for (const QString &table : tables) {
        auto count = c.prepare(QStringLiteral("select count(*) from ") + dialect.quote(table));
        count->next();
        rows += count->int64(0);
    }
    return rows;
}

// Turns a column value into a SQL literal by its variant type. An invalid variant stands for NULL,
// numbers go unquoted, and bytes become a hex literal, so 0x01 0xFF is written X'01ff'. Everything
// else is quoted text with its single quotes doubled: a'b becomes 'a''b'.
QString literal(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("NULL");
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
    }
}

// The Students rows of a database as one SQL script in one transaction.
std::int64_t writeScript(const QString &database, const QString &scriptPath)
{
    db::SqliteConnection c(database);
    auto rows = c.prepare(QStringLiteral("select * from Students"));
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(scriptPath));
    file.write("PRAGMA journal_mode=OFF;\nPRAGMA synchronous=OFF;\nBEGIN;\n");
    std::int64_t count = 0;
    while (rows->next()) {
        QStringList values;
        for (int i = 0; i < rows->columnCount(); ++i)
            values.append(literal(rows->value(i)));
        // The INSERT names no columns, so the values must come in the column order of the target
        // table. The target is made by createSchema for the same family as the source.
        file.write((QStringLiteral("INSERT INTO Students VALUES(") + values.join(QLatin1Char(','))
            + QStringLiteral(");\n"))
                       .toUtf8());
        ++count;
    }
    file.write("COMMIT;\n");
    return count;
}

// Database= is appended directly, so the string in SABT_TEST_MSSQL has to end with a semicolon. An
// empty name leaves the string as it is, and the connection opens in whatever database it selects.
std::unique_ptr<db::Connection> openOnServer(const QString &database)
{
    QString connectionString = qEnvironmentVariable("SABT_TEST_MSSQL");
    if (!database.isEmpty())
        connectionString += QStringLiteral("Database=%1;").arg(db::OdbcConnection::escapeValue(database));
    return std::make_unique<db::OdbcConnection>(connectionString, 10);
}

// Writes the demo of that many students to files and to the server, runs
// times each, and prints the median rows per second of both and their ratio.
int compareWithServer(int students, std::int64_t rows, int runs)
{
    const Dialect sqlServer(Dialect::Kind::SqlServer);
    QStringList names;
    // The process id keeps two benchmarks running at once on one server apart. Process 4711 puts
    // sabt_bench_4711_ before each demo name.
    for (const QString &name : demoDatabaseNames())
        names.append(QStringLiteral("sabt_bench_%1_").arg(QCoreApplication::applicationPid()) + name);
    DemoServerOptions options;
    options.open = openOnServer;
    options.names = names;
    options.students = students;
    // The databases are dropped only after the loop, so the second and later runs meet the names
    // the run before has used.
    options.replace = true;

    std::vector<double> fileRates;
    std::vector<double> serverRates;
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        timer.start();
        // These are the arguments main generated its demo with, so the row count passed in serves
        // here without counting again.
        generateDemo({ dir.path(), students, 0, 1 });
        // The rate is rows over seconds: 500,000 rows in 2.5 s give 200,000 rows per second. A
        // higher value is better, unlike a plain time.
        fileRates.push_back(rows / (timer.nsecsElapsed() / 1e9));
        try {
            timer.restart();
            generateServerDemo(options);
            serverRates.push_back(rows / (timer.nsecsElapsed() / 1e9));
        } catch (const Error &error) {
            std::fprintf(stderr, "demo on the server failed: %s\n", qPrintable(error.message()));
            return 1;
        }
    }
    // This connection names none of the benchmark's databases, because SQL Server refuses to drop
    // a database that is in use.
    auto server = openOnServer(QString());
    for (const QString &name : names)
        server->execute(QStringLiteral("DROP DATABASE ") + sqlServer.quote(name));

    const double fileRate = median(fileRates);
    const double serverRate = median(serverRates);
    std::printf("demo to files:  %d students per database, %lld rows, median of %d runs %.0f rows/s\n",
        students, static_cast<long long>(rows), runs, fileRate);
    std::printf("demo to server: %d students per database, %lld rows, median of %d runs %.0f rows/s\n",
        students, static_cast<long long>(rows), runs, serverRate);
    std::printf("ratio (server rows/s to file rows/s): %.3f\n", serverRate / fileRate);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int students = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    QTemporaryDir dir;

    QElapsedTimer timer;
    timer.start();
    generateDemo({ dir.path(), students, 0, 1 });
    const double demoSeconds = timer.nsecsElapsed() / 1e9;
    std::int64_t demoRows = 0;
    // The clock has already been read, so opening and counting the files does not lower the
    // generator's rate.
    for (const QString &name : demoDatabaseNames())
        demoRows += countRows(QDir(dir.path()).filePath(name + QStringLiteral(".sqlite")));
    const double demoRate = demoRows / demoSeconds;

    const QString script = dir.filePath(QStringLiteral("students.sql"));
    const std::int64_t scriptRows = writeScript(dir.filePath(QStringLiteral("Niro12345.sqlite")), script);
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    {
        // The schema is created before the timer restarts, so the shell pays for the inserts
        // alone. The block closes the file before the shell opens it.
        db::SqliteConnection c(fresh, true);
        createSchema(c, Family::Niro, Dialect(Dialect::Kind::Sqlite));
    }
    QProcess shell;
    // The shell reads the script straight from the file, so this process does not have to feed it
    // while waiting.
    shell.setStandardInputFile(script);
    timer.restart();
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), fresh });
    // The wait has no time limit and returns false if the shell could not be started. A failing
    // statement shows up as a non-zero exit code because of -bail.
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return 1;
    }
    const double shellSeconds = timer.nsecsElapsed() / 1e9;
    const double shellRate = scriptRows / shellSeconds;

    std::printf("demo generator: %d students per database, %lld rows in 5 databases, %.2f s, %.0f rows/s\n",
        students, static_cast<long long>(demoRows), demoSeconds, demoRate);
    std::printf("sqlite3 shell:  %lld Students rows from a SQL script, %.2f s, %.0f rows/s\n",
        static_cast<long long>(scriptRows), shellSeconds, shellRate);
    // Both figures are per row, but over different rows: the generator's cover every table of its
    // databases, the shell's only Students. A ratio above 1 means the generator wrote more rows
    // per second.
    std::printf("ratio (generator rows/s to shell rows/s): %.2f\n", demoRate / shellRate);
    if (qEnvironmentVariableIsEmpty("SABT_TEST_MSSQL")) {
        std::printf("demo to server: skipped, SABT_TEST_MSSQL names no SQL Server\n");
        return 0;
    }
    return compareWithServer(students, demoRows, 3);
}
