#pragma once

#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"

#include <QString>
#include <memory>

namespace sabt::test {

// A school database with only the tables that context detection reads,
// created by plain SQL that both dialects take: schools (SchoolCode with Name
// for Niro, SchoolName for the others), times, and Status (StartYear) or, for
// Rahnamaee, Statuse (State). A companion database gets no table. Rows are
// added one call at a time.
class HandMadeSchool {
public:
    // Builds on an open connection of that dialect (a test database's setup()).
    HandMadeSchool(db::Connection &connection, Dialect dialect, Family family);
    // Builds in a new SQLite file, open until the builder is destroyed.
    HandMadeSchool(const QString &path, Family family);

    HandMadeSchool &school(std::int64_t code, const QString &name);
    HandMadeSchool &time(int year, int period);
    // A Status row (StartYear = opensYear) or Statuse row (State = opensYear).
    HandMadeSchool &status(int year, int period, int opensYear);
    // A times row and a status row that opens that year.
    HandMadeSchool &current(int year, int period);
    HandMadeSchool &drop(const QString &table);

private:
    void createTables();

    std::unique_ptr<db::SqliteConnection> m_file;
    db::Connection &m_connection;
    Dialect m_dialect;
    Family m_family;
};

} // namespace sabt::test
