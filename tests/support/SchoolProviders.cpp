#include "SchoolProviders.h"

#include "Wine.h"

#include "TestDatabase.h"

#include "connect/SchoolFileAttach.h"
#include "connect/SchoolFolder.h"
#include "db/Error.h"
#include "db/OdbcConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace sabt::test {

QStringList fileProviders()
{
    // Under Wine the SQLite ODBC driver is the machine's Linux driver: it
    // cannot open the file URI with a Windows drive ("file:///C:/...") that
    // the program attaches the school file by.
    if (underWine())
        return { QStringLiteral("sqlite") };
    return { QStringLiteral("sqlite"), QStringLiteral("odbc-sqlite") };
}

QStringList schoolProviders()
{
    QStringList providers = fileProviders();
    if (hasTestServer())
        providers << QStringLiteral("mssql");
    return providers;
}

std::unique_ptr<SchoolConnection> openSchoolFile(const QString &provider, const QString &path)
{
    if (provider == QLatin1String("sqlite"))
        return SchoolConnection::openFile(path);
    if (provider != QLatin1String("odbc-sqlite"))
        throw Error(QStringLiteral("Unknown school provider: %1").arg(provider));

    const QFileInfo info(path);
    auto connection
        = std::make_unique<db::OdbcConnection>(QStringLiteral("DRIVER={SQLite3};Database=:memory:"), 10);
    attachSchoolFile(*connection, info.absoluteFilePath());
    return std::make_unique<SchoolConnection>(std::move(connection), Dialect(Dialect::Kind::Sqlite),
        SchoolFolder::databaseNameOf(info.fileName()), QDir::toNativeSeparators(info.absolutePath()));
}

namespace {

void addRows(const QStringList &providers)
{
    QTest::addColumn<QString>("provider");
    for (const QString &provider : providers)
        QTest::newRow(provider.toUtf8().constData()) << provider;
}

} // namespace

void addSchoolProviderRows()
{
    addRows(schoolProviders());
}

void addFileProviderRows()
{
    addRows(fileProviders());
}

} // namespace sabt::test
