#pragma once

#include "connect/SchoolConnection.h"
#include "schooldb/WorkingContext.h"
#include "support/SchoolProviders.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <memory>

namespace sabt::test {

// An empty school database of one kind (the family's full schema) in a
// temporary folder, opened through the given school provider ("sqlite" or
// "odbc-sqlite"), with the working context of the current year 95, period 1.
class SchoolFixture {
public:
    explicit SchoolFixture(int kind, const QString &provider = QStringLiteral("sqlite"));

    SchoolConnection &connection() { return *m_connection; }
    WorkingContext &context() { return m_context; }

    void exec(const QString &sql);
    // The first column of the first row as text; "<no row>" when there is none.
    QString value(const QString &sql);

    // A student with every personal field filled, and the address data in
    // the table of the kind.
    void addStudent(std::int64_t code);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SchoolConnection> m_connection;
    WorkingContext m_context;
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
