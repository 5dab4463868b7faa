#pragma once

#include "support/SchoolFixture.h"

#include "connect/SchoolConnection.h"
#include "converter/LocalReferenceFile.h"
#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace sabt::test {

// Every row of a query as text: columns joined by "|", rows by ";", a null
// as "-"; "<no row>" when there is none.
inline QString rowsOf(db::Connection &connection, const QString &sql)
{
    auto q = connection.prepare(sql);
    QStringList rows;
    while (q->next()) {
        QStringList columns;
        for (int i = 0; i < q->columnCount(); ++i)
            columns << (q->isNull(i) ? QStringLiteral("-") : q->text(i));
        rows << columns.join(QLatin1Char('|'));
    }
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.join(QLatin1Char(';'));
}

// A local reference file in a folder of its own.
class LocalFile {
public:
    LocalFile()
        : m_path(m_dir.filePath(LocalReferenceFile::fileName()))
    { }

    const QString &path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    std::unique_ptr<db::SqliteConnection> open() const { return LocalReferenceFile::open(m_path); }
    // The names of its tables, sorted, joined by ",".
    QString tables() const
    {
        auto local = open();
        return rowsOf(*local, QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master"
                                             " WHERE type = 'table' ORDER BY name)"));
    }
    QString rows(const QString &sql) const
    {
        auto local = open();
        return rowsOf(*local, sql);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// An empty companion database (kelvaro_d, kind 1) on a school provider.
class CompanionFixture {
public:
    explicit CompanionFixture(const QString &provider, const QString &name = QStringLiteral("kelvaro_d12345"))
        : m_database(provider, name)
    {
        createSchema(m_database.setup(), Family::Companion, m_database.dialect());
        m_database.closeSetup();
        m_connection = m_database.open();
    }

    SchoolConnection &connection() { return *m_connection; }
    void exec(const QString &sql) { m_connection->db().execute(sql); }
    QString value(const QString &sql) { return rowsOf(m_connection->db(), sql); }

private:
    TestDatabase m_database;
    std::unique_ptr<SchoolConnection> m_connection;
};

} // namespace sabt::test
