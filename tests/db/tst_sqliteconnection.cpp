/*
 * Exercises the SQLite connection with in-memory databases and a path that has no file, then makes
 * it the target of a row copy from the fixture of the provider each data row names. One prepared
 * insert is reset and rebound for every source row, and the copies are read back in id order.
 */
#include "support/TestRegistry.h"

#include "ProviderFixture.h"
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
    void columnsCopiedAsTheyAre_data();
    void columnsCopiedAsTheyAre();
};

void SqliteConnectionTest::batchRunsEveryStatement()
{
    db::SqliteConnection c(QStringLiteral(":memory:"));
    c.execute(
        QStringLiteral("create table t(a integer); insert into t values (1); insert into t values (2);"));
    auto s = c.prepare(QStringLiteral("select count(*) as n from t"));
    QVERIFY(s->next());
    // The column is selected as n and asked for as N, so the lookup by name must ignore case.
    QCOMPARE(s->int64(QStringLiteral("N")), 2);
}

void SqliteConnectionTest::missingFileIsAnError()
{
    QTemporaryDir dir;
    // The directory is new, so the path names no file; the constructor must throw rather than
    // create a database there.
    QVERIFY_THROWS_EXCEPTION(Error, db::SqliteConnection(dir.filePath(QStringLiteral("none.sqlite"))));
}

void SqliteConnectionTest::columnsCopiedAsTheyAre_data()
{
    test::addProviderRows();
}

// Values go from a row of any provider into a SQLite statement: from SQLite
// as they are, from the others through their reading; either way every
// kind arrives unchanged, and a later binding of the same parameter wins.
void SqliteConnectionTest::columnsCopiedAsTheyAre()
{
    QFETCH(QString, provider);
    test::ProviderFixture source(provider);
    auto fill = source.db->prepare(source.sql("insert into {t} (id, name, code, photo) values (?, ?, ?, ?)"));
    // The explicit length keeps the leading zero byte, where a C string would end at once.
    const QByteArray photo("\0\xff\x01jpeg", 7);
    // 9007199254740993 is 2^53 + 1: passing through a double would make it 9007199254740992.
    fill->bindAll(
        std::int64_t(1), QStringLiteral("\uFEFFعلی كيانی"), std::int64_t(9007199254740993LL), photo);
    fill->exec();
    fill->reset();
    fill->bindAll(std::int64_t(2), QString(), nullptr, QByteArray());
    fill->exec();

    db::SqliteConnection target(QStringLiteral(":memory:"));
    target.execute(QStringLiteral("create table c (id integer, name text, code integer, photo blob)"));
    auto copy = target.prepare(QStringLiteral("insert into c values (?, ?, ?, ?)"));
    auto rows = source.db->prepare(source.sql("select id, name, code, photo from {t} order by id"));
    while (rows->next()) {
        copy->reset();
        for (int column = 0; column < 4; ++column)
            copy->bindColumn(column + 1, *rows, column);
        // Parameter 2 already holds the source's name here, so this second binding must replace it
        // before exec.
        if (rows->int64(0) == 2)
            copy->bindText(2, QStringLiteral("later"));
        copy->exec();
    }
    auto back
        = target.prepare(QStringLiteral("select id, name, code, photo, typeof(name) from c order by id"));
    QVERIFY(back->next());
    QCOMPARE(back->text(1), QStringLiteral("\uFEFFعلی كيانی"));
    QCOMPARE(back->int64(2), 9007199254740993LL);
    QCOMPARE(back->bytes(3), photo);
    QCOMPARE(back->text(4), QStringLiteral("text"));
    QVERIFY(back->next());
    QCOMPARE(back->text(1), QStringLiteral("later"));
    QVERIFY(back->isNull(2));
    QCOMPARE(back->bytes(3), QByteArray());
    // A null and an empty QByteArray compare equal, so only this check tells an empty blob from
    // NULL.
    QVERIFY(!back->isNull(3));
    QVERIFY(!back->next());
}

SABT_TEST(SqliteConnectionTest)
#include "tst_sqliteconnection.moc"
