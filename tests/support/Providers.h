#pragma once

#include "db/Connection.h"
#include "schooldb/Dialect.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace sabt::test {

// A database provider the behaviour tests run on: its name, a way to open a
// fresh, empty connection, and the dialect its SQL is written in.
struct ProviderCase {
    QString name;
    std::function<std::unique_ptr<db::Connection>()> open;
    Dialect::Kind dialect;
};

// "sqlite" (SQLite directly), "odbc-sqlite" (SQLite through the ODBC layer and
// the SQLite3 ODBC driver) and, when SABT_TEST_MSSQL holds an ODBC connection
// string, "mssql" (that SQL Server).
const std::vector<ProviderCase> &providers();

// The provider of that name; throws std::invalid_argument when there is none.
const ProviderCase &provider(const QString &name);

// For a _data function: adds the column "provider" and one row per provider,
// named after it.
void addProviderRows();

} // namespace sabt::test
