/*
 * Builds a set of demo databases from one seed. generateDemo() checks the options and the files
 * already there, then hands a folder target to writeDemoDatabases(), which creates, fills and
 * commits one database after another. Each database draws from its own random sequence, derived
 * from the seed and its position, so a change in one does not shift the others. The student codes
 * of the first school come back to generateDemo(), which names the photos by them.
 */
#include "DemoGenerator.h"

#include "DemoPhotos.h"
#include "DemoRandom.h"
#include "DemoReference.h"
#include "DemoRowWriter.h"
#include "DemoStudents.h"
#include "PersianNames.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sabt {

namespace {

// SQLite keeps its rollback journal, write-ahead log and shared-memory index beside the database
// under these suffixes. An old one left behind could be taken as belonging to the new file of the
// same name.
const char *const kDatabaseFiles[] = { "", "-journal", "-wal", "-shm" };

// Removes a database file left by an earlier run, with its journal files.
void removeDatabase(const QString &path)
{
    for (const char *suffix : kDatabaseFiles) {
        QFile file(path + QLatin1String(suffix));
        if (file.exists() && !file.remove())
            throw Error(QStringLiteral("Cannot replace %1: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
}

// SQLite files in a folder, written without a journal: a failed run leaves a
// file to be replaced, never one to be repaired.
class FolderTarget : public DemoTarget {
public:
    explicit FolderTarget(const QString &directory)
        : m_directory(directory)
    { }

    Dialect dialect() const override { return Dialect(Dialect::Kind::Sqlite); }

    std::unique_ptr<db::Connection> create(const QString &name, Family family) override
    {
        const QString path = m_directory.filePath(label(name));
        removeDatabase(path);
        auto connection = std::make_unique<db::SqliteConnection>(path, true);
        // SQLite does not change the journal mode or the synchronous setting inside a transaction,
        // so both are set before writeDemoDatabases() opens one.
        connection->execute(QStringLiteral("PRAGMA journal_mode=OFF"));
        connection->execute(QStringLiteral("PRAGMA synchronous=OFF"));
        // A negative size counts KiB, so this is a page cache of 128 MiB.
        connection->execute(QStringLiteral("PRAGMA cache_size=-131072"));
        createSchema(*connection, family, dialect());
        return connection;
    }

    QString label(const QString &name) const override { return name + QStringLiteral(".sqlite"); }

private:
    QDir m_directory;
};

} // namespace

const QStringList &demoDatabaseNames()
{
    // Positions matter: writeDemoDatabases() takes 0 to 3 as the schools and 4 as the companion,
    // and generateDemo() uses the length of the list as the seed part of the photos.
    static const QStringList names { QStringLiteral("Niro12345"), QStringLiteral("niro5000"),
        QStringLiteral("Rahnamaee10002"), QStringLiteral("Tosifi123"), QStringLiteral("kelvaro_d12345") };
    return names;
}

std::vector<std::int64_t> writeDemoDatabases(DemoTarget &target, const QStringList &names, int students,
    std::uint64_t seed, DemoPhotos &photos, const DemoProgress &progress)
{
    // The names are read by fixed position below, so a list of another length is refused before
    // anything is created.
    if (names.size() != demoDatabaseNames().size())
        throw Error(QStringLiteral("The demo needs %1 database names").arg(demoDatabaseNames().size()));
    auto report = [&progress](const QString &line) {
        if (progress)
            progress(line);
    };

    const QStringList &cities = PersianNames::cities();
    const DemoSchool schools[] = {
        { names.at(0), Family::Niro, 12345, 1, cities.at(0) },
        { names.at(1), Family::Niro, 5000, 2, cities.at(1) },
        { names.at(2), Family::Rahnamaee, 10002, 1, cities.at(2) },
        { names.at(3), Family::Tosifi, 123, 0, cities.at(3) },
    };

    std::vector<std::int64_t> firstCodes;
    std::uint64_t part = 0;
    for (const DemoSchool &school : schools) {
        // The schools take seed parts 0 to 3, which leaves part at 4 for the companion after the
        // loop.
        DemoRandom random(deriveSeed(seed, part++));
        auto connection = target.create(school.name, school.family);
        const DemoDatabase database { *connection, target.dialect() };
        db::Transaction transaction(*connection);
        // Reference rows and students share one random sequence, so swapping these two calls would
        // change the data for a given seed.
        std::int64_t rows
            = DemoReference::write(database, school.family, school.schoolCode, school.sex, random);
        DemoStudents::Result written = DemoStudents::write(database, school, students, random, photos);
        transaction.commit();
        // Moving the codes out leaves written.rows intact for the sum below. Once filled,
        // firstCodes is not replaced by a later school's codes.
        if (firstCodes.empty())
            firstCodes = std::move(written.codes);
        rows += written.rows;
        report(QStringLiteral("%1: %2 students, %3 rows")
                   .arg(target.label(school.name))
                   .arg(students)
                   .arg(rows));
    }

    const QString companion = names.at(4);
    DemoRandom random(deriveSeed(seed, part));
    auto connection = target.create(companion, Family::Companion);
    const DemoDatabase database { *connection, target.dialect() };
    db::Transaction transaction(*connection);
    // The companion gets reference rows but no students, under the same school code, 12345, as the
    // first school.
    const std::int64_t rows = DemoReference::write(database, Family::Companion, 12345, 1, random);
    transaction.commit();
    report(QStringLiteral("%1: %2 rows").arg(target.label(companion)).arg(rows));
    return firstCodes;
}

void generateDemo(const DemoOptions &options, const DemoProgress &progress)
{
    if (options.students < 0 || options.photos < 0)
        throw Error(QStringLiteral("The numbers of students and photos cannot be negative"));
    if (!QDir().mkpath(options.directory))
        throw Error(
            QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(options.directory)));

    FolderTarget target(options.directory);
    if (!options.replace) {
        QStringList existing;
        for (const QString &name : demoDatabaseNames()) {
            const QString path = QDir(options.directory).filePath(target.label(name));
            for (const char *suffix : kDatabaseFiles) {
                // exists() follows a link and is false when its target is gone, so a dangling link
                // has to be looked for separately.
                if (QFileInfo::exists(path + QLatin1String(suffix))
                    || QFileInfo(path + QLatin1String(suffix)).isSymLink())
                    existing << QDir::toNativeSeparators(path + QLatin1String(suffix));
            }
        }
        if (!existing.isEmpty())
            throw Error(QStringLiteral("پايگاه داده «%1» از پيش هست. براي جايگزيني، --replace را بدهيد.")
                            .arg(existing.join(QStringLiteral("»، «"))));
    }
    DemoPhotos photos;
    const std::vector<std::int64_t> photoCodes
        = writeDemoDatabases(target, demoDatabaseNames(), options.students, options.seed, photos, progress);

    if (options.photos > 0) {
        // Part 5, the next after the companion's 4, so asking for photos leaves the database rows
        // unchanged.
        DemoRandom random(deriveSeed(options.seed, static_cast<std::uint64_t>(demoDatabaseNames().size())));
        const QString folder = QDir(options.directory).filePath(QStringLiteral("photos"));
        const int written = photos.writeFolder(folder, photoCodes, options.photos, random);
        if (progress)
            progress(QStringLiteral("%1: %2 photos").arg(QDir::toNativeSeparators(folder)).arg(written));
    }
}

} // namespace sabt
