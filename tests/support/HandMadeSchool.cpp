/*
 * Creates the few school tables when a HandMadeSchool is constructed and then inserts rows through
 * calls that return the object, so they can be chained. The family chosen at construction decides
 * the table and column names, and later inserts follow the same choice. Except for a companion
 * database, which gets its schema and no school tables, the rows can be added in any order.
 */
#include "HandMadeSchool.h"

#include "schooldb/Dialect.h"
#include "schooldb/Schema.h"

namespace sabt::test {

HandMadeSchool::HandMadeSchool(db::Connection &connection, Dialect dialect, Family family)
    : m_connection(connection)
    , m_dialect(dialect)
    , m_family(family)
{
    createTables();
}

// m_file is declared before m_connection and so is built first, which the reference to *m_file
// depends on.
HandMadeSchool::HandMadeSchool(const QString &path, Family family)
    : m_file(std::make_unique<db::SqliteConnection>(path, true))
    , m_connection(*m_file)
    , m_dialect(Dialect::Kind::Sqlite)
    , m_family(family)
{
    createTables();
}

void HandMadeSchool::createTables()
{
    switch (m_family) {
    case Family::Companion:
        // Its own tables, empty: an empty file is no database.
        createSchema(m_connection, Family::Companion, m_dialect);
        return;
    case Family::Niro:
        m_connection.execute(
            QStringLiteral("create table schools (SchoolCode integer primary key, Name nvarchar(100))"));
        break;
    case Family::Rahnamaee:
    case Family::Tosifi:
        m_connection.execute(QStringLiteral(
            "create table schools (SchoolCode integer primary key, SchoolName nvarchar(100))"));
        break;
    }
    m_connection.execute(QStringLiteral("create table times (timeyear integer, timedore integer)"));
    if (m_family == Family::Rahnamaee)
        m_connection.execute(QStringLiteral(
            "create table Statuse (StudentCode bigint, timeyear integer, timedore integer, State integer)"));
    else
        m_connection.execute(QStringLiteral("create table Status (StudentCode bigint, timeyear integer, "
                                            "timedore integer, StartYear integer)"));
}

HandMadeSchool &HandMadeSchool::school(std::int64_t code, const QString &name)
{
    // Inserts by position without column names, so one statement serves both Name and SchoolName.
    auto s = m_connection.prepare(QStringLiteral("insert into schools values (?, ?)"));
    s->bindAll(code, name);
    s->exec();
    return *this;
}

HandMadeSchool &HandMadeSchool::time(int year, int period)
{
    auto s = m_connection.prepare(QStringLiteral("insert into times values (?, ?)"));
    s->bindAll(year, period);
    s->exec();
    return *this;
}

// The student code is fixed at 1. Both tables have their columns in the same order, so the same
// three values fit either one.
HandMadeSchool &HandMadeSchool::status(int year, int period, int opensYear)
{
    auto s = m_connection.prepare(m_family == Family::Rahnamaee
            ? QStringLiteral("insert into Statuse values (1, ?, ?, ?)")
            : QStringLiteral("insert into Status values (1, ?, ?, ?)"));
    s->bindAll(year, period, opensYear);
    s->exec();
    return *this;
}

// current(95, 1) adds 95, 1 to times and a status row for student 1 with 1 in its last column.
HandMadeSchool &HandMadeSchool::current(int year, int period)
{
    return time(year, period).status(year, period, 1);
}

// The table must exist, and the inserts that use it fail afterwards.
HandMadeSchool &HandMadeSchool::drop(const QString &table)
{
    m_connection.execute(QStringLiteral("drop table ") + m_dialect.quote(table));
    return *this;
}

} // namespace sabt::test
