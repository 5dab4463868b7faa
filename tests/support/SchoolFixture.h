#pragma once

#include "connect/SchoolConnection.h"
#include "schooldb/WorkingContext.h"
#include "support/SchoolProviders.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QTest>
#include <cstdint>
#include <memory>

namespace sabt::test {

// An empty school database of one kind (the family's full schema), made and
// opened through the given school provider ("sqlite", "odbc-sqlite" or
// "mssql"), with the working context of the current year 95, period 1.
class SchoolFixture {
public:
    explicit SchoolFixture(int kind, const QString &provider = QStringLiteral("sqlite"));

    SchoolConnection &connection() { return *m_connection; }
    TestDatabase &database() { return m_database; }
    bool onServer() const { return m_database.onServer(); }
    WorkingContext &context() { return m_context; }

    void exec(const QString &sql);
    // Every row of a query as text, read here so that the query itself reads
    // the same in both dialects: the columns of a row joined by separator,
    // the rows by ";", a null as "-"; "<no row>" when there is none.
    QString value(const QString &sql, const QString &separator = QStringLiteral("|"));
    // Makes every later update of the table fail with the message "boom".
    void failOnUpdate(const QString &table);
    // Makes every later insert into the table fail with the message "boom"
    // (on SQL Server even an insert of no row).
    void failOnInsert(const QString &table);
    // Makes every later delete from the table fail with the message "boom"
    // (on SQL Server even a delete that finds no row).
    void failOnDelete(const QString &table);

    // A student with every personal field filled, and the address data in
    // the table of the kind.
    void addStudent(std::int64_t code);

private:
    // A trigger named fail_EVENT (in lower case) on the table.
    void failOn(const QString &event, const QString &table);

    WorkingContext m_context;
    TestDatabase m_database;
    std::unique_ptr<SchoolConnection> m_connection;
};

// For a _data function whose first column is "provider": the row once per
// school provider, named "name / provider".
template <typename... Values> void addRowsPerProvider(const char *name, const Values &...values)
{
    for (const QString &provider : schoolProviders()) {
        QTestData &row = QTest::addRow("%s / %s", name, qPrintable(provider));
        row << provider;
        ((row << values), ...);
    }
}

} // namespace sabt::test
