#include "DemoGenerator.h"

#include "DemoPhotos.h"
#include "DemoRandom.h"
#include "DemoReference.h"
#include "DemoStudents.h"
#include "PersianNames.h"
#include "Schema.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QFile>

namespace sabt {

namespace {

// Removes a database file left by an earlier run, with its journal files.
void removeDatabase(const QString &path)
{
    for (const char *suffix : { "", "-journal", "-wal", "-shm" }) {
        QFile file(path + QLatin1String(suffix));
        if (file.exists() && !file.remove())
            throw Error(QStringLiteral("Cannot replace %1: %2").arg(file.fileName(), file.errorString()));
    }
}

// A new database file with the family's tables, written without a journal:
// a failed run leaves a file to be replaced, never one to be repaired.
std::unique_ptr<db::SqliteConnection> createDatabase(const QString &path, Family family)
{
    removeDatabase(path);
    auto connection = std::make_unique<db::SqliteConnection>(path, true);
    connection->execute(QStringLiteral("PRAGMA journal_mode=OFF"));
    connection->execute(QStringLiteral("PRAGMA synchronous=OFF"));
    connection->execute(QStringLiteral("PRAGMA cache_size=-131072"));
    createSchema(*connection, family, Dialect(Dialect::Kind::Sqlite));
    return connection;
}

} // namespace

void generateDemo(const DemoOptions &options, const std::function<void(const QString &)> &progress)
{
    if (options.students < 0 || options.photos < 0)
        throw Error(QStringLiteral("The numbers of students and photos cannot be negative"));
    const QDir directory(options.directory);
    if (!QDir().mkpath(options.directory))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(options.directory));
    auto report = [&progress](const QString &line) {
        if (progress)
            progress(line);
    };

    const QStringList &cities = PersianNames::cities();
    const DemoSchool schools[] = {
        { QStringLiteral("Niro12345.sqlite"), Family::Niro, 12345, 1, cities.at(0) },
        { QStringLiteral("niro5000.sqlite"), Family::Niro, 5000, 2, cities.at(1) },
        { QStringLiteral("Rahnamaee10002.sqlite"), Family::Rahnamaee, 10002, 1, cities.at(2) },
        { QStringLiteral("Tosifi123.sqlite"), Family::Tosifi, 123, 0, cities.at(3) },
    };

    DemoPhotos photos;
    std::vector<std::int64_t> photoCodes;
    std::uint64_t part = 0;
    for (const DemoSchool &school : schools) {
        DemoRandom random(deriveSeed(options.seed, part++));
        auto connection = createDatabase(directory.filePath(school.fileName), school.family);
        db::Transaction transaction(*connection);
        std::int64_t rows
            = DemoReference::write(*connection, school.family, school.schoolCode, school.sex, random);
        DemoStudents::Result students
            = DemoStudents::write(*connection, school, options.students, random, photos);
        transaction.commit();
        if (photoCodes.empty())
            photoCodes = std::move(students.codes);
        rows += students.rows;
        report(
            QStringLiteral("%1: %2 students, %3 rows").arg(school.fileName).arg(options.students).arg(rows));
    }

    {
        const QString name = QStringLiteral("kelvaro_d12345.sqlite");
        DemoRandom random(deriveSeed(options.seed, part++));
        auto connection = createDatabase(directory.filePath(name), Family::Companion);
        db::Transaction transaction(*connection);
        const std::int64_t rows = DemoReference::write(*connection, Family::Companion, 12345, 1, random);
        transaction.commit();
        report(QStringLiteral("%1: %2 rows").arg(name).arg(rows));
    }

    if (options.photos > 0) {
        DemoRandom random(deriveSeed(options.seed, part++));
        const QString folder = directory.filePath(QStringLiteral("photos"));
        const int written = photos.writeFolder(folder, photoCodes, options.photos, random);
        report(QStringLiteral("%1: %2 photos").arg(folder).arg(written));
    }
}

} // namespace sabt
