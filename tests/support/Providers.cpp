#include "Providers.h"

#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"

#include <QTest>
#include <stdexcept>

namespace sabt::test {

namespace {

constexpr int loginTimeoutSeconds = 10;

std::vector<ProviderCase> makeProviders()
{
    std::vector<ProviderCase> list;
    list.push_back({ QStringLiteral("sqlite"),
        [] { return std::make_unique<db::SqliteConnection>(QStringLiteral(":memory:")); },
        Dialect::Kind::Sqlite });
    list.push_back({ QStringLiteral("odbc-sqlite"),
        [] {
            return std::make_unique<db::OdbcConnection>(
                QStringLiteral("DRIVER={SQLite3};Database=:memory:;"), loginTimeoutSeconds);
        },
        Dialect::Kind::Sqlite });
    const QString mssql = qEnvironmentVariable("SABT_TEST_MSSQL");
    if (!mssql.isEmpty()) {
        list.push_back({ QStringLiteral("mssql"),
            [mssql] { return std::make_unique<db::OdbcConnection>(mssql, loginTimeoutSeconds); },
            Dialect::Kind::SqlServer });
    }
    return list;
}

} // namespace

const std::vector<ProviderCase> &providers()
{
    static const std::vector<ProviderCase> list = makeProviders();
    return list;
}

const ProviderCase &provider(const QString &name)
{
    for (const ProviderCase &p : providers()) {
        if (p.name == name)
            return p;
    }
    throw std::invalid_argument("no provider named " + name.toStdString());
}

void addProviderRows()
{
    QTest::addColumn<QString>("provider");
    for (const ProviderCase &p : providers())
        QTest::newRow(qPrintable(p.name)) << p.name;
}

} // namespace sabt::test
