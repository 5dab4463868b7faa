#include "support/TestRegistry.h"

#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

class SqliteConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void batchRunsEveryStatement();
    void missingFileIsAnError();
};

void SqliteConnectionTest::batchRunsEveryStatement()
{
    db::SqliteConnection c(QStringLiteral(":memory:"));
    c.execute(QStringLiteral("create table t(a integer); insert into t values (1); insert into t values (2);"));
    auto s = c.prepare(QStringLiteral("select count(*) as n from t"));
    QVERIFY(s->next());
    QCOMPARE(s->int64(QStringLiteral("N")), 2);
}

void SqliteConnectionTest::missingFileIsAnError()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(Error, db::SqliteConnection(dir.filePath(QStringLiteral("none.sqlite"))));
}

SABT_TEST(SqliteConnectionTest)
#include "tst_sqliteconnection.moc"
