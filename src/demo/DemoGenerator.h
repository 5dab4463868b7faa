#pragma once

#include "schooldb/Dialect.h"
#include "schooldb/Schema.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sabt::db {
class Connection;
}

namespace sabt {

class DemoPhotos;

using DemoProgress = std::function<void(const QString &)>;

// The demo databases in the order they are written: four schools (Niro12345,
// niro5000, Rahnamaee10002, Tosifi123) and the companion kelvaro_d12345.
const QStringList &demoDatabaseNames();

// Where demo databases are made: files in a folder, or databases on a server.
class DemoTarget {
public:
    virtual ~DemoTarget() = default;
    virtual Dialect dialect() const = 0;
    // A new, empty database of that name holding the family's tables.
    virtual std::unique_ptr<db::Connection> create(const QString &name, Family family) = 0;
    // The database as progress lines name it.
    virtual QString label(const QString &name) const = 0;
};

// Writes the demo databases to the target under names (one per entry of
// demoDatabaseNames(), in its order), each in one transaction; the same seed
// writes the same rows whatever the target. progress, when set, gets one line
// per database. Returns the student codes of the first school.
std::vector<std::int64_t> writeDemoDatabases(DemoTarget &target, const QStringList &names, int students,
    std::uint64_t seed, DemoPhotos &photos, const DemoProgress &progress);

struct DemoOptions {
    QString directory;
    int students = 1000; // students per school database
    int photos = 0; // JPEG files written to directory/photos
    std::uint64_t seed = 1;
    bool replace = false; // replace database files of those names
};

// Creates the demo school databases in options.directory: Niro12345.sqlite,
// niro5000.sqlite, Rahnamaee10002.sqlite, Tosifi123.sqlite and the companion
// kelvaro_d12345.sqlite, the same for the same seed; and with photos > 0 a
// folder of JPEG photos named by student code. A database file of one of
// those names that exists already (with a journal or not) is an error naming
// every such file, before anything is written, unless options.replace.
// progress, when set, gets one line per step.
void generateDemo(const DemoOptions &options, const DemoProgress &progress = {});

} // namespace sabt
