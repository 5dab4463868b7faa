#pragma once

#include "support/Providers.h"

#include "db/Error.h"

#include <QString>
#include <functional>
#include <memory>

namespace sabt::test {

// A fresh connection with one empty temporary table; SQL texts name the
// table "{t}".
struct ProviderFixture {
    explicit ProviderFixture(const QString &providerName)
        : provider(test::provider(providerName))
        , db(provider.open())
        , dialect(provider.dialect)
        , table(dialect.tempTable(QStringLiteral("t")))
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
