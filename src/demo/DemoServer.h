#pragma once

#include "DemoGenerator.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace sabt {

// Opens a connection to the database of that name on one SQL Server; an
// empty name opens the login's default database.
using DemoServerOpener = std::function<std::unique_ptr<db::Connection>(const QString &database)>;

struct DemoServerOptions {
    DemoServerOpener open;
    QStringList names = demoDatabaseNames(); // the databases to create, as writeDemoDatabases() takes them
    int students = 1000; // students per school database
    std::uint64_t seed = 1;
    bool replace = false; // drop databases of those names first
};

// Creates the demo databases on a SQL Server: CREATE DATABASE for each name,
// the family's tables, and the rows generateDemo() writes to files for the
// same seed. Every name is checked first (without regard to case): when a
// database of one of them exists, nothing is changed and the error names it,
// unless options.replace, which drops it. When a later step fails, the
// databases this run created are dropped again. progress, when set, gets one
// line per database.
void generateServerDemo(const DemoServerOptions &options, const DemoProgress &progress = {});

} // namespace sabt
