// Failures a SQL Server connection meets in a school (a wrong password, no
// server, a lock held by another program, a deadlock, a dropped connection):
// each is told apart by its SQLSTATE and reads as a Persian sentence with the
// driver's text beneath it. The closed port needs no server; the others run
// on the server in SABT_TEST_MSSQL, and are skipped without one.
#include "support/TestDatabase.h"
#include "support/TestRegistry.h"

#include "db/DatabaseError.h"
#include "db/OdbcConnection.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <optional>
#include <thread>

using namespace sabt;

namespace {

constexpr int loginTimeoutSeconds = 10;

QString serverConnectionString()
{
    return qEnvironmentVariable("SABT_TEST_MSSQL");
}

std::optional<db::DatabaseError> failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const db::DatabaseError &error) {
        return error;
    }
    return std::nullopt;
}

// A database of the test's own on the server, dropped at the end, for tables
// that two connections share.
class SharedDatabase {
public:
    SharedDatabase()
        : m_database(QStringLiteral("mssql"), QStringLiteral("failures"))
    {
        db::Connection &db = m_database.setup();
        db.execute(QStringLiteral("create table dbo.locked (id int primary key, n int)"));
        db.execute(QStringLiteral("insert into dbo.locked (id, n) values (1, 0), (2, 0)"));
        m_database.closeSetup();
    }

    std::unique_ptr<db::OdbcConnection> open(
        int queryTimeoutSeconds = db::OdbcConnection::defaultQueryTimeoutSeconds)
    {
        return std::make_unique<db::OdbcConnection>(
            serverConnectionString() + QStringLiteral(";Database=%1;").arg(m_database.serverName()),
            loginTimeoutSeconds, queryTimeoutSeconds);
    }

private:
    test::TestDatabase m_database;
};

void setRow(db::Connection &db, int id, int n)
{
    auto update = db.prepare(QStringLiteral("update dbo.locked set n = ? where id = ?"));
    update->bindAll(n, id);
    update->exec();
}

// First line the Persian sentence for the state, then the driver's text
// without the driver's names; the log text keeps them.
void verifyExplained(const std::optional<db::DatabaseError> &error, const QStringList &states)
{
    QVERIFY2(error, "no database error");
    QVERIFY2(states.contains(error->sqlState()),
        qPrintable(error->sqlState() + QLatin1Char(' ') + error->message()));
    const QStringList lines = error->message().split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.first(), db::DatabaseError::explanation(error->sqlState()));
    QVERIFY(!lines.first().isEmpty());
    QVERIFY2(!lines.at(1).isEmpty() && !error->message().contains(QLatin1String("[FreeTDS]")),
        qPrintable(error->message()));
    QVERIFY2(error->logText().contains(QLatin1String("[FreeTDS]")), qPrintable(error->logText()));
}

} // namespace

class SqlServerFailuresTest : public QObject {
    Q_OBJECT
private slots:
    void closedPortIsNoServer();
    void wrongPasswordIsRefusedLogin();
    void lockedRowTimesOut();
    void deadlockVictimIsTold();
    void droppedConnectionIsTold();
    void otherFailuresReadWithoutTheDriversNames();
};

void SqlServerFailuresTest::closedPortIsNoServer()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const auto error = failureOf([&] {
        db::OdbcConnection(QStringLiteral("Driver=FreeTDS;Server=127.0.0.1;Port=%1;TDS_Version=7.4;UID=sabt;"
                                          "PWD=x;ClientCharset=UTF-8;")
                               .arg(port),
            3);
    });
    verifyExplained(error, { QStringLiteral("08001") });
}

void SqlServerFailuresTest::wrongPasswordIsRefusedLogin()
{
    if (serverConnectionString().isEmpty())
        QSKIP("SABT_TEST_MSSQL is not set");
    QString wrong = serverConnectionString();
    wrong.replace(QRegularExpression(QStringLiteral("PWD=[^;]*"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("PWD=not-the-password"));
    QVERIFY(wrong != serverConnectionString());
    verifyExplained(
        failureOf([&] { db::OdbcConnection(wrong, loginTimeoutSeconds); }), { QStringLiteral("28000") });
}

// Another program holds the row in an open transaction: the statement gives
// up after its timeout. On SQL Server the connection goes on working.
void SqlServerFailuresTest::lockedRowTimesOut()
{
    if (serverConnectionString().isEmpty())
        QSKIP("SABT_TEST_MSSQL is not set");
    SharedDatabase shared;
    auto other = shared.open();
    auto ours = shared.open(2);
    other->begin();
    setRow(*other, 1, 5);

    QElapsedTimer timer;
    timer.start();
    const auto error = failureOf([&] { setRow(*ours, 1, 6); });
    const qint64 elapsed = timer.elapsed();
    verifyExplained(error, { QStringLiteral("HYT00") });
    QVERIFY2(elapsed >= 1500 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    other->rollback();

    auto version = other->prepare(QStringLiteral("select @@version"));
    QVERIFY(version->next());
    if (version->text(0).contains(QLatin1String("Babelfish")))
        QSKIP("Babelfish does not answer the driver's cancel while a statement waits for a lock, so FreeTDS "
              "drops the connection after the timeout");
    setRow(*ours, 1, 7);
    auto read = ours->prepare(QStringLiteral("select n from dbo.locked where id = ?"));
    read->bind(1, 1);
    QVERIFY(read->next());
    QCOMPARE(read->int64(0), 7);
}

// Two connections each hold a row the other wants: the server ends one of
// them, which is told to try again; the other goes through.
void SqlServerFailuresTest::deadlockVictimIsTold()
{
    if (serverConnectionString().isEmpty())
        QSKIP("SABT_TEST_MSSQL is not set");
    SharedDatabase shared;
    auto first = shared.open();
    auto second = shared.open();
    first->begin();
    second->begin();
    setRow(*first, 1, 1);
    setRow(*second, 2, 2);

    std::optional<db::DatabaseError> secondError;
    std::thread waiting([&] { secondError = failureOf([&] { setRow(*second, 1, 2); }); });
    const auto firstError = failureOf([&] { setRow(*first, 2, 1); });
    waiting.join();

    QVERIFY2(firstError.has_value() != secondError.has_value(), "exactly one of the two must fail");
    verifyExplained(firstError ? firstError : secondError, { QStringLiteral("40001") });
    // The server has ended the victim's transaction already; the other one
    // is still open.
    (firstError ? second : first)->rollback();
}

void SqlServerFailuresTest::droppedConnectionIsTold()
{
    if (serverConnectionString().isEmpty())
        QSKIP("SABT_TEST_MSSQL is not set");
    SharedDatabase shared;
    auto dropped = shared.open();
    auto spid = dropped->prepare(QStringLiteral("select @@spid"));
    QVERIFY(spid->next());
    const std::int64_t session = spid->int64(0);
    spid.reset();

    auto killer = shared.open();
    // KILL takes a number, not a variable: the statement is made on the server.
    auto kill = killer->prepare(
        QStringLiteral("declare @kill nvarchar(40) = N'KILL ' + convert(nvarchar(20), ?); exec (@kill)"));
    kill->bind(1, session);
    kill->exec();

    // Babelfish answers the first statement with "Unknown error" (HY000)
    // before it closes the link; SQL Server closes it at once.
    auto error = failureOf([&] { setRow(*dropped, 1, 3); });
    QVERIFY(error);
    if (error->sqlState() != QLatin1String("08S01"))
        error = failureOf([&] { setRow(*dropped, 1, 3); });
    verifyExplained(error, { QStringLiteral("08S01") });
}

// Any other failure reads as the sentence of its state's class (or the
// general one) over the server's own words.
void SqlServerFailuresTest::otherFailuresReadWithoutTheDriversNames()
{
    if (serverConnectionString().isEmpty())
        QSKIP("SABT_TEST_MSSQL is not set");
    db::OdbcConnection db(serverConnectionString(), loginTimeoutSeconds);
    const auto error = failureOf([&] { db.execute(QStringLiteral("select * from no_such_table")); });
    QVERIFY(error);
    QVERIFY(!error->sqlState().isEmpty());
    verifyExplained(error, { error->sqlState() });
    QVERIFY2(error->message().contains(QLatin1String("no_such_table")), qPrintable(error->message()));
}

SABT_TEST(SqlServerFailuresTest)
#include "tst_sqlserverfailures.moc"
