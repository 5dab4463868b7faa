// The course-group transfer of a large period on a SQLite school database:
// 200,000 groups of 94 period 1 (400 schools), half of them already in 95
// period 1, by the program's own transfer against a hand-written script run
// by the sqlite3 shell on a copy of the same file.
#include "BenchTiming.h"
#include "changelog/LoggedChange.h"
#include "connect/SchoolConnection.h"
#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"
#include "tools/CourseGroupTransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace sabt;
using namespace bench;

namespace {

// Builds one SQLite file, then in each run copies it twice and times the two ways of adding the
// missing groups, one on each copy. The program's side goes through runLoggedChange with a change
// log beside the file; the other side is an sqlite3 process fed kScript on its standard input.
// Both copies are fingerprinted outside the timed parts. The process exits with 1 when the last
// run's fingerprints differ.
constexpr int kSchools = 400;
constexpr int kCourses = 25;
constexpr int kGroups = 20;
constexpr int kRuns = 5;
// Even-numbered schools have no rows in the target period, so the transfer must add 200 * 25 * 20
// = 100,000 groups. This has to agree with the skip in prepare.
constexpr std::int64_t kToAdd = std::int64_t(kSchools / 2) * kCourses * kGroups;

// Writes 200,000 rows for year 94 and 100,000 for year 95 in a single transaction, which spares a
// commit per row.
void prepare(const QString &path)
{
    db::SqliteConnection connection(path, true);
    createSchema(connection, Family::Niro, Dialect(Dialect::Kind::Sqlite));
    db::Transaction transaction(connection);
    auto insert = connection.prepare(
        QStringLiteral("INSERT INTO CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode, GroupCode,"
                       " TeacherName, Capacity, MajorCode) VALUES (?, ?, ?, ?, ?, ?, 30, 5)"));
    for (int school = 1; school <= kSchools; ++school) {
        for (int course = 1; course <= kCourses; ++course) {
            for (int group = 1; group <= kGroups; ++group) {
                for (const int year : { 94, 95 }) {
                    // Odd schools get their year 95 rows here, so both sides also have to
                    // recognise groups that already exist.
                    if (year == 95 && school % 2 == 0)
                        continue;
                    // A SQLite statement that has run must be reset before it accepts new values.
                    insert->reset();
                    insert->bindAll(school, year, 1, course, group, QStringLiteral("دبیر %1").arg(course));
                    insert->exec();
                }
            }
        }
    }
    transaction.commit();
}

// The period is rewritten in a temporary copy, so SELECT * can put whole rows back without naming
// the columns. NOT EXISTS compares school, year, period, course and group, and leaves rows already
// in the target period alone.
const char *const kScript = "BEGIN;\n"
                            "CREATE TEMP TABLE cg AS SELECT * FROM CourseGroups"
                            " WHERE TimeYear = 94 AND TimeDore = 1;\n"
                            "UPDATE temp.cg SET TimeYear = 95, TimeDore = 1;\n"
                            "INSERT INTO CourseGroups SELECT * FROM temp.cg WHERE NOT EXISTS (SELECT 1"
                            " FROM CourseGroups c WHERE c.SchoolCode = cg.SchoolCode"
                            " AND c.TimeYear = cg.TimeYear AND c.TimeDore = cg.TimeDore"
                            " AND c.CourseCode = cg.CourseCode AND c.GroupCode = cg.GroupCode);\n"
                            "DROP TABLE temp.cg;\n"
                            "COMMIT;\n";

// Reduces the target period to a row count and a weighted sum of its codes. School 2, course 3,
// group 4 adds 2000 + 30 + 4 = 2034 to the sum.
QString fingerprint(const QString &path)
{
    auto connection = SchoolConnection::openFile(path);
    auto q = connection->prepare(QStringLiteral(
        "SELECT count(*), sum(SchoolCode * 1000 + CourseCode * 10 + GroupCode) FROM dbo.CourseGroups"
        " WHERE TimeYear = 95 AND TimeDore = 1"));
    q->next();
    return q->text(0) + QLatin1Char(':') + q->text(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString prepared = dir.filePath(QStringLiteral("prepared.sqlite"));
    prepare(prepared);
    const QString mine = dir.filePath(QStringLiteral("Niro12345.sqlite"));
    const QString theirs = dir.filePath(QStringLiteral("shell.sqlite"));
    std::vector<double> ours, shell;
    QString ourPrint, shellPrint;
    for (int run = 0; run < kRuns; ++run) {
        // QFile::copy does not overwrite an existing file, so the copies of the run before must go
        // first.
        QFile::remove(mine);
        QFile::remove(theirs);
        QFile::copy(prepared, mine);
        QFile::copy(prepared, theirs);

        {
            // The file is opened before the clock starts, while creating the change log is part of
            // the measured time. The block closes the connection before the shell is timed and the
            // file is read again.
            auto connection = SchoolConnection::openFile(mine);
            const auto t = Clock::now();
            ChangeLog log(QFileInfo(mine).absoluteDir().filePath(QStringLiteral("log")));
            const ChangeRecord record = runLoggedChange(
                *connection, QStringLiteral("course-groups"), {}, false,
                [&](ChangeGate &gate) {
                    return transferCourseGroups(*connection, 1, { 94, 1, 95, 1 }, gate);
                },
                log)
                                            .record;
            ours.push_back(seconds(t));
            // A transfer that adds any other number of groups ends the benchmark, since its time
            // would not be comparable.
            if (courseGroupsAdded(record) != kToAdd)
                qFatal("transfer added %lld groups", static_cast<long long>(courseGroupsAdded(record)));
        }

        const auto t = Clock::now();
        QProcess sqlite;
        // The time includes starting the process. With -bail the shell stops at the first SQL
        // error, which the exit code check below then reports.
        sqlite.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), theirs });
        sqlite.write(kScript);
        // Closing the channel gives the shell its end of input. Without it the shell would keep
        // waiting for more SQL, and the wait without a time limit would not return.
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
            qFatal("sqlite3: %s", sqlite.readAllStandardError().constData());
        shell.push_back(seconds(t));
        ourPrint = fingerprint(mine);
        shellPrint = fingerprint(theirs);
    }
    std::printf("course groups, %lld of %d added, median of %d runs:\n", static_cast<long long>(kToAdd),
        kSchools * kCourses * kGroups, kRuns);
    std::printf("  %-40s %8.3f s\n", "sabt transfer", median(ours));
    std::printf("  %-40s %8.3f s\n", "sqlite3 shell, hand-written script", median(shell));
    std::printf("  ratio sabt / script: %.2f; same result: %s\n", median(ours) / median(shell),
        ourPrint == shellPrint ? "yes" : "NO");
    return ourPrint == shellPrint ? 0 : 1;
}
