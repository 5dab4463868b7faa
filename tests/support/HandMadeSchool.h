#pragma once

#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"

#include <QString>

namespace sabt::test {

// A SQLite school database with only the tables that context detection reads,
// created by plain SQL: schools (SchoolCode with Name for Niro, SchoolName for
// the others), times, and Status (StartYear) or, for Rahnamaee, Statuse
// (State). A companion database gets no table. Rows are added one call at a
// time; the file stays open until the builder is destroyed.
class HandMadeSchool {
public:
    HandMadeSchool(const QString &path, Family family);

    HandMadeSchool &school(std::int64_t code, const QString &name);
    HandMadeSchool &time(int year, int period);
    // A Status row (StartYear = opensYear) or Statuse row (State = opensYear).
    HandMadeSchool &status(int year, int period, int opensYear);
    // A times row and a status row that opens that year.
    HandMadeSchool &current(int year, int period);
    HandMadeSchool &drop(const QString &table);

    const QString &path() const { return m_path; }
    db::SqliteConnection &connection() { return m_connection; }

private:
    QString m_path;
    Family m_family;
    db::SqliteConnection m_connection;
};

} // namespace sabt::test
