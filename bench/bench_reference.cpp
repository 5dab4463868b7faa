// The converter on a Niro school database with large reference tables
// (MajorCourses and Courses over 100,000 rows together): the copy of every
// table into the local file and the restore of the file into an empty
// school database, each against the sqlite3 shell doing the same work as
// INSERT ... SELECT between two attached files.
#include "changelog/ChangeLog.h"
#include "connect/SchoolConnection.h"
#include "converter/LocalReferenceFile.h"
#include "converter/ReferenceCopy.h"
#include "converter/ReferenceRestore.h"
#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace sabt;

namespace {

constexpr int kMajors = 400;
constexpr int kCoursesPerMajor = 200; // MajorCourses rows: 80,000
constexpr int kCourses = 30000;
constexpr int kRuns = 5;

const Dialect sqlite(Dialect::Kind::Sqlite);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work> double seconds(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void emptySchool(const QString &path)
{
    QFile::remove(path);
    db::SqliteConnection connection(path, true);
    createSchema(connection, Family::Niro, sqlite);
}

// The school: every reference table, the majors' courses and the courses large.
void fillSchool(const QString &path)
{
    emptySchool(path);
    db::SqliteConnection c(path);
    db::Transaction transaction(c);
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.execute(numbers.arg(kCourses)
        + QStringLiteral("INSERT INTO Courses SELECT i, 'درس شماره ' || i, 2, 1, 3, 3, 10.5, 1380, 0, 0, 1 FROM n"));
    c.execute(numbers.arg(kCourses)
        + QStringLiteral("INSERT INTO CourseInfo SELECT i, 1, 2, 1, 1, 3, 'E' || i, 1, 0, 4, 32, 16, 48, 'دبير' FROM n"));
    c.execute(numbers.arg(kCourses / 3)
        + QStringLiteral("INSERT INTO PreviousCourses SELECT i * 3, i * 3 - 1 FROM n"));
    c.execute(numbers.arg(kMajors)
        + QStringLiteral("INSERT INTO Majors SELECT i, 'رشته شماره ' || i, 1 + i % 5, 0, 1380, 0, 2, 'K-' || i, 4, 60, 96, i"
                         " FROM n"));
    c.execute(numbers.arg(kMajors * kCoursesPerMajor)
        + QStringLiteral("INSERT INTO MajorCourses SELECT 1 + (i - 1) / %1, 1 + (i * 7) %% %2, 1, 1380, 0, 10, 1 + i %% 3,"
                         " 1390, 0 FROM n")
              .arg(kCoursesPerMajor)
              .arg(kCourses)
              .replace(QLatin1String("%%"), QLatin1String("%")));
    c.execute(numbers.arg(5) + QStringLiteral("INSERT INTO EnumBranchTypes SELECT i, 'شاخه ' || i FROM n"));
    c.execute(numbers.arg(kMajors)
        + QStringLiteral("INSERT INTO AlternativeCourses1 SELECT 1 + (i * 7) % 30000, i, 1, 1, 5413 FROM n"));
    c.execute(numbers.arg(300) + QStringLiteral("INSERT INTO schools (SchoolCode, Name, RegionCode) SELECT i, 'مدرسه ' || i, 1 FROM n"));
    c.execute(numbers.arg(100) + QStringLiteral("INSERT INTO Regions SELECT i, 'منطقه ' || i, 1 + i % 31 FROM n"));
    c.execute(numbers.arg(31) + QStringLiteral("INSERT INTO Ostans SELECT i, 'استان ' || i FROM n"));
    c.execute(numbers.arg(12) + QStringLiteral("INSERT INTO times (timeyear, timedore) SELECT 85 + i, 1 FROM n"));
    transaction.commit();
}

// Runs a script in the sqlite3 shell, in folder (the script names its files
// relative to it).
void shell(const QString &folder, const QString &database, const QString &script)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), database });
    process.write(script.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("sqlite3: %s", process.readAllStandardError().constData());
}

// The columns two tables share, as the restore matches them.
QString sharedColumns(const QString &folder, const RestorePair &pair)
{
    db::SqliteConnection local(QDir(folder).filePath(QStringLiteral("ref.abs")));
    db::SqliteConnection school(QDir(folder).filePath(QStringLiteral("school.sqlite")));
    QStringList destination;
    auto d = school.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    d->bindAll(pair.destination);
    while (d->next())
        destination << d->text(0).toLower();
    QStringList shared;
    auto l = local.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    l->bindAll(pair.localTable);
    while (l->next()) {
        if (destination.contains(l->text(0).toLower()))
            shared << sqlite.quote(l->text(0));
    }
    return shared.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString schoolPath = folder.filePath(QStringLiteral("Niro12345.sqlite"));
    const QString localPath = folder.filePath(QStringLiteral("prikelvarodb.abs"));
    const QString emptyPath = folder.filePath(QStringLiteral("Niro12346.sqlite"));
    fillSchool(schoolPath);
    QTemporaryDir logDir;
    ChangeLog log(logDir.path());

    std::int64_t copied = 0;
    std::int64_t written = 0;
    std::vector<double> ourCopy, ourRestore, shellCopy, shellRestore;
    for (int run = 0; run < kRuns; ++run) {
        QFile::remove(localPath);
        auto school = SchoolConnection::openFile(schoolPath);
        ourCopy.push_back(seconds([&] {
            auto local = LocalReferenceFile::open(localPath);
            copied = 0;
            for (const CopiedTable &table : copyReferenceTables(*school, 1, allReferenceBoxes(), *local).tables)
                copied += table.rows;
        }));
        emptySchool(emptyPath);
        auto empty = SchoolConnection::openFile(emptyPath);
        ourRestore.push_back(seconds([&] {
            auto local = LocalReferenceFile::open(localPath);
            written = 0;
            for (const RestoredTable &table : restoreReferenceTables(*empty, 1, *local, localPath, {}, log).tables)
                written += table.written;
        }));
        empty.reset();

        // The same copy in the shell: the same statements, each table made
        // by CREATE TABLE ... AS SELECT in a transaction of its own.
        QFile::remove(folder.filePath(QStringLiteral("ref.abs")));
        QFile::remove(folder.filePath(QStringLiteral("school.sqlite")));
        QFile::copy(schoolPath, folder.filePath(QStringLiteral("school.sqlite")));
        QString copyScript = QStringLiteral("ATTACH 'school.sqlite' AS dbo;\n");
        for (const CopyStep &step : copySteps(allReferenceBoxes(), 1, false, sqlite)) {
            copyScript += QStringLiteral("BEGIN; DROP TABLE IF EXISTS main.%1; CREATE TABLE main.%1 AS %2; COMMIT;\n")
                              .arg(sqlite.quote(step.localTable), step.statement);
        }
        shellCopy.push_back(seconds([&] { shell(dir.path(), QStringLiteral("ref.abs"), copyScript); }));

        emptySchool(folder.filePath(QStringLiteral("school.sqlite")));
        QString restoreScript = QStringLiteral("ATTACH 'ref.abs' AS l;\n");
        for (const RestorePair &pair : restorePairs(1)) {
            const QString columns = sharedColumns(dir.path(), pair);
            restoreScript += QStringLiteral("BEGIN; INSERT INTO main.%1 (%2) SELECT %2 FROM l.%3; COMMIT;\n")
                                 .arg(sqlite.quote(pair.destination), columns, sqlite.quote(pair.localTable));
        }
        shellRestore.push_back(seconds([&] { shell(dir.path(), QStringLiteral("school.sqlite"), restoreScript); }));
    }

    const double copy = median(ourCopy), restore = median(ourRestore);
    const double refCopy = median(shellCopy), refRestore = median(shellRestore);
    std::printf("reference tables: %lld rows copied, %lld rows restored (MajorCourses %d, Courses %d)\n",
        static_cast<long long>(copied), static_cast<long long>(written), kMajors * kCoursesPerMajor, kCourses);
    std::printf("copy:    sabt %.3f s, sqlite3 shell %.3f s, ratio %.2f\n", copy, refCopy, copy / refCopy);
    std::printf("restore: sabt %.3f s, sqlite3 shell %.3f s, ratio %.2f\n", restore, refRestore, restore / refRestore);
    return 0;
}
