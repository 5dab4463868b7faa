// Demo generator throughput against the sqlite3 shell running a plain SQL
// script of the same Students rows into a database of the same schema.
#include "db/SqliteConnection.h"
#include "schooldb/DemoGenerator.h"
#include "schooldb/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

using namespace sabt;

namespace {

const QStringList databases { QStringLiteral("Niro12345.sqlite"), QStringLiteral("niro5000.sqlite"),
    QStringLiteral("Rahnamaee10002.sqlite"), QStringLiteral("Tosifi123.sqlite"),
    QStringLiteral("kelvaro_d12345.sqlite") };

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
        file.write((QStringLiteral("INSERT INTO Students VALUES(") + values.join(QLatin1Char(','))
            + QStringLiteral(");\n"))
                       .toUtf8());
        ++count;
    }
    file.write("COMMIT;\n");
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int students = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;

    QElapsedTimer timer;
    timer.start();
    generateDemo({ dir.path(), students, 0, 1 });
    const double demoSeconds = timer.nsecsElapsed() / 1e9;
    std::int64_t demoRows = 0;
    for (const QString &name : databases)
        demoRows += countRows(QDir(dir.path()).filePath(name));
    const double demoRate = demoRows / demoSeconds;

    const QString script = dir.filePath(QStringLiteral("students.sql"));
    const std::int64_t scriptRows = writeScript(dir.filePath(QStringLiteral("Niro12345.sqlite")), script);
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    {
        db::SqliteConnection c(fresh, true);
        createSchema(c, Family::Niro, Dialect(Dialect::Kind::Sqlite));
    }
    QProcess shell;
    shell.setStandardInputFile(script);
    timer.restart();
    shell.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), fresh });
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
    std::printf("ratio (generator rows/s to shell rows/s): %.2f\n", demoRate / shellRate);
    return 0;
}
