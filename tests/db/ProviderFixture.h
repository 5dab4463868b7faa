#pragma once

#include "support/Providers.h"
#include "support/TestDatabase.h"

#include "db/Error.h"

#include <QString>
#include <functional>
#include <memory>

namespace sabt::test {

// A fresh connection with one empty table; SQL texts name the table "{t}".
// The table is a temporary one, or, for Table::Kept, one of the database:
// on the server, dbo.t of a database made for the fixture. A prepared text
// that names a temporary table is prepared again at every run, so only a
// kept table shows the server's prepared texts reused.
struct ProviderFixture {
    enum class Table { Temporary, Kept };

    explicit ProviderFixture(const QString &providerName, Table kind = Table::Temporary)
        : provider(test::provider(providerName))
        , database(kind == Table::Kept && provider.dialect == Dialect::Kind::SqlServer
                  ? std::make_unique<TestDatabase>(providerName, QStringLiteral("reuse"))
                  : nullptr)
        , db(database ? openTestServer(database->serverName()) : provider.open())
        , dialect(provider.dialect)
        , table(kind == Table::Temporary ? dialect.tempTable(QStringLiteral("t"))
                  : database             ? QStringLiteral("dbo.t")
                                         : QStringLiteral("t"))
    {
        db->execute(dialect.isSqlServer()
                ? sql("create table {t} (id bigint primary key, name nvarchar(max), code bigint, "
                      "photo varbinary(max))")
                : sql("create table {t} (id integer primary key, name text, code integer, photo blob)"));
    }

    QString sql(const char *text) const
    {
        return QString::fromUtf8(text).replace(QLatin1String("{t}"), table);
    }

    std::unique_ptr<db::Statement> prepare(const char *text) const { return db->prepare(sql(text)); }

    void insert(std::int64_t id, const QString &name) const
    {
        auto s = prepare("insert into {t} (id, name) values (?, ?)");
        s->bindAll(id, name);
        s->exec();
    }

    std::int64_t count() const
    {
        auto s = prepare("select count(*) as n from {t}");
        if (!s->next())
            throw Error(QStringLiteral("count returned no row"));
        return s->int64(0);
    }

    const ProviderCase &provider;
    std::unique_ptr<TestDatabase> database; // dropped after db has closed
    std::unique_ptr<db::Connection> db;
    Dialect dialect;
    QString table;
};

// The message of the sabt::Error that run throws, or a null text.
inline QString errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

} // namespace sabt::test
