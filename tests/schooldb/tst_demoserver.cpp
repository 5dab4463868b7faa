#include "support/TestRegistry.h"

#include "cli/DatabaseArguments.h"
#include "cli/DemoCommand.h"
#include "db/Error.h"
#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoRowWriter.h"
#include "demo/DemoServer.h"
#include "schooldb/SchemaTables.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace sabt;

namespace {

const int students = 120;
const std::uint64_t seed = 5;
const Dialect sqlServer(Dialect::Kind::SqlServer);
const QList<Family> families { Family::Niro, Family::Niro, Family::Rahnamaee, Family::Tosifi,
    Family::Companion };

const char *const noServer = "SABT_TEST_MSSQL holds no connection string of a SQL Server";

QString serverString()
{
    return qEnvironmentVariable("SABT_TEST_MSSQL");
}

// Connections to the test server's databases.
std::unique_ptr<db::Connection> openOnServer(const QString &database)
{
    QString connectionString = serverString();
    if (!database.isEmpty())
        connectionString += QStringLiteral("Database=%1;").arg(db::OdbcConnection::escapeValue(database));
    return std::make_unique<db::OdbcConnection>(connectionString, 10);
}

// Demo database names no other test process uses, made from the demo's own
// names, and dropped from the server when this goes, whatever the test did.
class ServerNames {
public:
    ServerNames()
    {
        const QString prefix = QStringLiteral("sabt_demo_%1_%2_")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        for (const QString &name : demoDatabaseNames())
            m_names.append(prefix + name);
    }
    ~ServerNames()
    {
        try {
            auto server = openOnServer(QString());
            for (const QString &name : onServer())
                server->execute(QStringLiteral("DROP DATABASE ") + sqlServer.quote(name));
        } catch (const Error &error) {
            qWarning("could not drop the test databases: %s", qPrintable(error.message()));
        }
    }
    ServerNames(const ServerNames &) = delete;
    ServerNames &operator=(const ServerNames &) = delete;

    const QStringList &names() const { return m_names; }

    // Those of the names the server lists, as it spells them.
    QStringList onServer() const
    {
        QStringList found;
        auto server = openOnServer(QString());
        auto list = server->prepare(QStringLiteral("SELECT name FROM sys.databases"));
        while (list->next()) {
            const QString name = list->text(0);
            if (m_names.contains(name, Qt::CaseInsensitive))
                found.append(name);
        }
        return found;
    }

private:
    QStringList m_names;
};

DemoServerOptions serverOptions(const QStringList &names, int count, bool replace = false)
{
    DemoServerOptions options;
    options.open = openOnServer;
    options.names = names;
    options.students = count;
    options.seed = seed;
    options.replace = replace;
    return options;
}

// The rows of one table, each rendered by its column types, in a fixed order
// that no collation decides: the row count and a digest.
struct TableContent {
    std::int64_t rows = 0;
    QByteArray digest;
};

TableContent tableContent(db::Connection &c, const Dialect &dialect, const schema::Table &table)
{
    QStringList names;
    for (const schema::Column &column : table.columns)
        names.append(dialect.quote(column.name));
    auto select = c.prepare(
        QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1Char(',')), dialect.quote(table.name)));
    QStringList rows;
    while (select->next()) {
        QStringList values;
        for (int i = 0; i < table.columns.size(); ++i) {
            if (select->isNull(i)) {
                values.append(QStringLiteral("null"));
                continue;
            }
            switch (table.columns.at(i).type) {
            case schema::ColumnType::Int:
            case schema::ColumnType::BigInt:
                values.append(QString::number(select->int64(i)));
                break;
            case schema::ColumnType::Real:
                values.append(QString::number(select->value(i).toDouble(), 'f', 2));
                break;
            case schema::ColumnType::Text:
                values.append(select->text(i));
                break;
            case schema::ColumnType::Bytes:
                values.append(QString::fromLatin1(select->bytes(i).toHex()));
                break;
            }
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    std::sort(rows.begin(), rows.end());
    return { rows.size(),
        QCryptographicHash::hash(rows.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256) };
}

// The test server fails a CREATE or DROP DATABASE that meets another
// session's at the same moment ("tuple concurrently updated"), which SQL
// Server does not; other test programs make and drop databases meanwhile.
// The failed run has dropped what it made, so another try starts clean; it
// replaces what the failed drop may have left. Progress hears the lines of
// the run that went through.
void generateOnTestServer(DemoServerOptions options, const DemoProgress &progress = {})
{
    for (int attempt = 1;; ++attempt) {
        QStringList lines;
        try {
            generateServerDemo(options, [&lines](const QString &line) { lines.append(line); });
            for (const QString &line : lines) {
                if (progress)
                    progress(line);
            }
            return;
        } catch (const Error &error) {
            if (attempt == 5 || !error.message().contains(QLatin1String("tuple concurrently updated")))
                throw;
            options.replace = true;
        }
    }
}

std::int64_t studentCount(const QString &database)
{
    auto c = openOnServer(database);
    auto count = c->prepare(QStringLiteral("SELECT count(*) FROM Students"));
    return count->next() ? count->int64(0) : -1;
}

} // namespace

class DemoServerTest : public QObject {
    Q_OBJECT
private slots:
    void batchesStayWithinTheLimits_data();
    void batchesStayWithinTheLimits();
    void initTestCase();
    void sameRowsAsFiles_data();
    void sameRowsAsFiles();
    void refusesAnExistingDatabase_data();
    void refusesAnExistingDatabase();
    void failureDropsWhatItCreated();
    void loginWithPasswordFromEnvironment();
    void cleanupTestCase();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ServerNames> m_demo;
    QStringList m_progress;
};

void DemoServerTest::batchesStayWithinTheLimits_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("rows");
    QTest::newRow("SQL Server") << int(Dialect::Kind::SqlServer) << 2100 << 1000;
    QTest::newRow("SQLite") << int(Dialect::Kind::Sqlite) << 32766 << 500;
}

void DemoServerTest::batchesStayWithinTheLimits()
{
    QFETCH(int, dialect);
    QFETCH(int, parameters);
    QFETCH(int, rows);
    const Dialect d(static_cast<Dialect::Kind>(dialect));
    for (int columns : { 1, 2, 3, 7, 29, 100, 1000, 2099, 2100 }) {
        const int batch = DemoRowWriter::batchRows(d, columns);
        QVERIFY2(batch >= 1 && batch <= rows, qPrintable(QString::number(columns)));
        QVERIFY2(batch == 1 || batch * columns < parameters, qPrintable(QString::number(columns)));
    }
    QVERIFY(DemoRowWriter::batchRows(d, 29) > 1);
}

void DemoServerTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    if (serverString().isEmpty())
        return;
    generateDemo({ m_folder.path(), students, 0, seed });
    m_demo = std::make_unique<ServerNames>();
    generateOnTestServer(
        serverOptions(m_demo->names(), students), [this](const QString &line) { m_progress.append(line); });
}

void DemoServerTest::sameRowsAsFiles_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < demoDatabaseNames().size(); ++i)
        QTest::newRow(qPrintable(demoDatabaseNames().at(i))) << i;
}

void DemoServerTest::sameRowsAsFiles()
{
    if (serverString().isEmpty())
        QSKIP(noServer);
    QFETCH(int, index);
    const QString name = m_demo->names().at(index);
    QVERIFY2(
        m_progress.value(index).startsWith(name + QStringLiteral(": ")), qPrintable(m_progress.value(index)));

    db::SqliteConnection file(
        QDir(m_folder.path()).filePath(demoDatabaseNames().at(index) + QStringLiteral(".sqlite")));
    auto server = openOnServer(name);
    std::int64_t rows = 0;
    for (const schema::Table &table : schema::tables(families.at(index))) {
        const TableContent expected = tableContent(file, Dialect(Dialect::Kind::Sqlite), table);
        const TableContent actual = tableContent(*server, sqlServer, table);
        QCOMPARE(actual.rows, expected.rows);
        QVERIFY2(actual.digest == expected.digest, qPrintable(table.name));
        rows += actual.rows;
    }
    QVERIFY(rows > (index < 4 ? students : 100));
}

void DemoServerTest::refusesAnExistingDatabase_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("upperCase");
    QTest::newRow("first school") << 0 << false;
    QTest::newRow("companion, checked before any school is made") << 4 << false;
    QTest::newRow("same name in other case") << 2 << true;
}

void DemoServerTest::refusesAnExistingDatabase()
{
    if (serverString().isEmpty())
        QSKIP(noServer);
    QFETCH(int, index);
    QFETCH(bool, upperCase);
    ServerNames names;
    const QString existing = names.names().at(index);
    {
        auto server = openOnServer(QString());
        server->execute(
            QStringLiteral("CREATE DATABASE ") + sqlServer.quote(upperCase ? existing.toUpper() : existing));
        auto c = openOnServer(existing);
        c->execute(QStringLiteral("CREATE TABLE keep (x int)"));
        c->execute(QStringLiteral("INSERT INTO keep VALUES (7)"));
    }

    try {
        generateServerDemo(serverOptions(names.names(), 10));
        QFAIL("an existing database was not refused");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(existing), qPrintable(error.message()));
    }
    QCOMPARE(names.onServer().size(), 1);
    {
        auto c = openOnServer(existing);
        auto kept = c->prepare(QStringLiteral("SELECT x FROM keep"));
        QVERIFY(kept->next());
        QCOMPARE(kept->int64(0), 7);
    }

    QStringList lines;
    generateOnTestServer(
        serverOptions(names.names(), 10, true), [&lines](const QString &line) { lines.append(line); });
    QCOMPARE(lines.size(), 5);
    QCOMPARE(names.onServer().size(), 5);
    auto c = openOnServer(existing);
    auto keep = c->prepare(QStringLiteral("SELECT count(*) FROM sys.tables WHERE name = ?"));
    keep->bindAll(QStringLiteral("keep"));
    QVERIFY(keep->next());
    QCOMPARE(keep->int64(0), 0);
    if (index < 4)
        QCOMPARE(studentCount(existing), 10);
}

void DemoServerTest::failureDropsWhatItCreated()
{
    if (serverString().isEmpty())
        QSKIP(noServer);
    ServerNames names;
    const QString failing = names.names().at(2);
    DemoServerOptions options = serverOptions(names.names(), 10);
    options.open = [failing](const QString &database) {
        if (database == failing)
            throw Error(QStringLiteral("no way in"));
        return openOnServer(database);
    };
    QVERIFY_THROWS_EXCEPTION(Error, generateServerDemo(options));
    QCOMPARE(names.onServer(), QStringList());
}

void DemoServerTest::loginWithPasswordFromEnvironment()
{
    if (serverString().isEmpty())
        QSKIP(noServer);
    QString host, port, user, password, driver;
    for (const QString &part : serverString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).toLower();
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("server"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value;
        else if (key == QLatin1String("uid"))
            user = value;
        else if (key == QLatin1String("pwd"))
            password = value;
        else if (key == QLatin1String("driver"))
            driver = value;
    }
    if (user.isEmpty())
        QSKIP("SABT_TEST_MSSQL names no SQL Server login");

    const cli::DatabaseArguments parsed = cli::parseServerArguments({ QStringLiteral("-S"),
        port.isEmpty() ? host : host + QLatin1Char(',') + port, QStringLiteral("-U"), user });
    QVERIFY(parsed.settings);
    ConnectionSettings settings = *parsed.settings;
    // The driver the test server is reached by, as a user of that machine
    // would have set it (Windows' default one may be missing, as under Wine).
    if (!driver.isEmpty())
        settings.odbcDriver = driver;
    const QByteArray saved = qgetenv("SABT_PASSWORD");
    const bool wasSet = qEnvironmentVariableIsSet("SABT_PASSWORD");
    qputenv("SABT_PASSWORD", password.toUtf8());
    cli::askPassword(settings);
    if (wasSet)
        qputenv("SABT_PASSWORD", saved);
    else
        qunsetenv("SABT_PASSWORD");
    QCOMPARE(settings.password, password);

    ServerNames names;
    DemoServerOptions options = serverOptions(names.names(), 4);
    options.open = cli::demoServerOpener(settings);
    generateOnTestServer(options);
    QCOMPARE(studentCount(names.names().at(3)), 4);
}

void DemoServerTest::cleanupTestCase()
{
    m_demo.reset();
}

SABT_TEST(DemoServerTest)
#include "tst_demoserver.moc"
