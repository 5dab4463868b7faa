// A connection compiles a text once and hands the compiled statement to the
// next prepare() of the same text, on every provider, with its parameters
// bound still where the driver allows. Reuse must not carry anything over
// from the statement before: its half-read rows, its failure, its reset, its
// values. The table is one of the database (see ProviderFixture): on the
// server a text that names a temporary table is prepared at every run.
#include "ProviderFixture.h"
#include "support/TestRegistry.h"

#include "db/StatementCache.h"

#include <QTest>

using namespace sabt;

namespace {

using Fixture = test::ProviderFixture;
using test::errorOf;

// The ids a lookup of names starting with a prefix finds, in order.
QList<qint64> lookUp(const Fixture &f, const QString &prefix)
{
    auto lookup = f.prepare("select id from {t} where name like ? order by id");
    lookup->bind(1, prefix + QLatin1Char('%'));
    QList<qint64> ids;
    while (lookup->next())
        ids.append(lookup->int64(0));
    return ids;
}

} // namespace

class StatementReuseTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void textPreparedOnceForEveryUse_data() { test::addProviderRows(); }
    void textPreparedOnceForEveryUse();
    void reuseAfterHalfReadResult_data() { test::addProviderRows(); }
    void reuseAfterHalfReadResult();
    void reuseAfterError_data() { test::addProviderRows(); }
    void reuseAfterError();
    void reuseAfterReset_data() { test::addProviderRows(); }
    void reuseAfterReset();
    void sameTextTwiceAtOnce_data() { test::addProviderRows(); }
    void sameTextTwiceAtOnce();
    void leastRecentlyUsedIsDropped_data() { test::addProviderRows(); }
    void leastRecentlyUsedIsDropped();
    void valuesChangingFromRunToRun_data() { test::addProviderRows(); }
    void valuesChangingFromRunToRun();
    void failedRunThenRunsAgain_data() { test::addProviderRows(); }
    void failedRunThenRunsAgain();
    void temporaryTableMadeAnewBetweenRuns_data() { test::addProviderRows(); }
    void temporaryTableMadeAnewBetweenRuns();
    void columnNamesAfterTheTableChanged_data() { test::addProviderRows(); }
    void columnNamesAfterTheTableChanged();

private:
    std::unique_ptr<Fixture> m_f;
};

void StatementReuseTest::init()
{
    QFETCH(QString, provider);
    m_f = std::make_unique<Fixture>(provider, Fixture::Table::Kept);
    const QStringList names = { QStringLiteral("کاوه"), QStringLiteral("کامران"), QStringLiteral("پری"),
        QStringLiteral("یاسمن") };
    for (int i = 0; i < names.size(); ++i)
        m_f->insert(i + 1, names[i]);
}

// A lookup typed letter by letter: one compile, then only reuse.
void StatementReuseTest::textPreparedOnceForEveryUse()
{
    const std::int64_t before = m_f->db->statementsCompiled();
    QCOMPARE(lookUp(*m_f, QStringLiteral("ک")), QList<qint64>({ 1, 2 }));
    const std::int64_t once = m_f->db->statementsCompiled();
    QCOMPARE(once, before + 1);
    QCOMPARE(lookUp(*m_f, QStringLiteral("کا")), QList<qint64>({ 1, 2 }));
    QCOMPARE(lookUp(*m_f, QStringLiteral("کاو")), QList<qint64>({ 1 }));
    QCOMPARE(lookUp(*m_f, QStringLiteral("پ")), QList<qint64>({ 3 }));
    QCOMPARE(lookUp(*m_f, QStringLiteral("ز")), QList<qint64>());
    QCOMPARE(m_f->db->statementsCompiled(), once);
}

void StatementReuseTest::reuseAfterHalfReadResult()
{
    {
        auto all = m_f->prepare("select id from {t} where id > ? order by id");
        all->bind(1, 0);
        QVERIFY(all->next());
        QCOMPARE(all->int64(0), 1);
    }
    // The connection is free for other statements, and the reuse starts over.
    QCOMPARE(m_f->count(), 4);
    const std::int64_t compiled = m_f->db->statementsCompiled();
    auto again = m_f->prepare("select id from {t} where id > ? order by id");
    again->bind(1, 2);
    QList<qint64> ids;
    while (again->next())
        ids.append(again->int64(0));
    QCOMPARE(ids, QList<qint64>({ 3, 4 }));
    QCOMPARE(m_f->db->statementsCompiled(), compiled);
}

void StatementReuseTest::reuseAfterError()
{
    QCOMPARE(m_f->count(), 4);
    const std::int64_t compiled = m_f->db->statementsCompiled();
    QVERIFY(!errorOf([&] { m_f->insert(1, QStringLiteral("تکراری")); }).isEmpty());
    m_f->insert(5, QStringLiteral("نو"));
    QCOMPARE(m_f->count(), 5);
    QVERIFY(!errorOf([&] { m_f->insert(5, QStringLiteral("تکراری")); }).isEmpty());
    m_f->insert(6, QStringLiteral("ششم"));
    QCOMPARE(m_f->count(), 6);
    QCOMPARE(m_f->db->statementsCompiled(), compiled);
}

void StatementReuseTest::reuseAfterReset()
{
    {
        auto byId = m_f->prepare("select name from {t} where id = ?");
        byId->bind(1, 1);
        QVERIFY(byId->next());
        byId->reset();
        byId->bind(1, 2);
        QVERIFY(byId->next());
        QCOMPARE(byId->text(0), QStringLiteral("کامران"));
        byId->reset();
    }
    const std::int64_t compiled = m_f->db->statementsCompiled();
    auto byId = m_f->prepare("select name from {t} where id = ?");
    byId->bind(1, 3);
    QVERIFY(byId->next());
    QCOMPARE(byId->text(0), QStringLiteral("پری"));
    QVERIFY(!byId->next());
    QCOMPARE(m_f->db->statementsCompiled(), compiled);
}

void StatementReuseTest::sameTextTwiceAtOnce()
{
    auto first = m_f->prepare("select name from {t} where id = ?");
    auto second = m_f->prepare("select name from {t} where id = ?");
    first->bind(1, 1);
    second->bind(1, 4);
    QVERIFY(first->next());
    QVERIFY(second->next());
    QCOMPARE(first->text(0), QStringLiteral("کاوه"));
    QCOMPARE(second->text(0), QStringLiteral("یاسمن"));
    first.reset();
    second.reset();
    const std::int64_t compiled = m_f->db->statementsCompiled();
    auto third = m_f->prepare("select name from {t} where id = ?");
    third->bind(1, 3);
    QVERIFY(third->next());
    QCOMPARE(third->text(0), QStringLiteral("پری"));
    QCOMPARE(m_f->db->statementsCompiled(), compiled);
}

// Every text below differs; once more of them were used than the connection
// keeps, the oldest is compiled again and the newest is not.
void StatementReuseTest::leastRecentlyUsedIsDropped()
{
    const auto text
        = [&](std::size_t n) { return m_f->sql("select id from {t} where id = ? and %1 = %1").arg(n); };
    const auto run = [&](std::size_t n) {
        auto s = m_f->db->prepare(text(n));
        s->bind(1, 1);
        QVERIFY(s->next());
    };
    const std::size_t count = db::statementCacheCapacity + 1;
    for (std::size_t n = 0; n < count; ++n)
        run(n);
    std::int64_t compiled = m_f->db->statementsCompiled();
    run(count - 1);
    QCOMPARE(m_f->db->statementsCompiled(), compiled);
    run(0);
    QCOMPARE(m_f->db->statementsCompiled(), compiled + 1);
}

// Rows inserted one by one by the statement kept for the text, their values
// changing type, length and null-ness from run to run: each reads back as it
// went in.
void StatementReuseTest::valuesChangingFromRunToRun()
{
    const QVariant null;
    const QList<QVariantList> rows = {
        { qint64(11), QStringLiteral("کوتاه"), qint64(7), QByteArray("abc") },
        { qint64(12), QString(5000, QChar(0x0628)), null, QByteArray(20000, 'x') },
        { qint64(13), QStringLiteral(""), qint64(0), QByteArray("") },
        { qint64(14), null, qint64(-5), null },
        { qint64(15), QStringLiteral("ج"), null, QByteArray(10, 'y') },
        { qint64(16), QString(9000, QChar(0x062F)), qint64(1), QByteArray(70000, 'z') },
        { qint64(17), QString(4500, QChar(0x0647)), qint64(2), QByteArray(9000, 'w') },
        { qint64(18), QStringLiteral("و"), qint64(3), QByteArray(5, 'v') },
    };
    for (const QVariantList &row : rows) {
        auto insert = m_f->prepare("insert into {t} (id, name, code, photo) values (?, ?, ?, ?)");
        for (int i = 0; i < row.size(); ++i)
            insert->bindValue(i + 1, row[i]);
        insert->exec();
    }
    auto all = m_f->prepare("select id, name, code, photo from {t} where id > 10 order by id");
    QList<QVariantList> read;
    while (all->next()) {
        read.append({ QVariant(qint64(all->int64(0))), all->isNull(1) ? null : QVariant(all->text(1)),
            all->isNull(2) ? null : QVariant(qint64(all->int64(2))),
            all->isNull(3) ? null : QVariant(all->bytes(3)) });
    }
    QCOMPARE(read, rows);
}

// A trigger refuses some runs of a kept statement, the first run among them:
// each refusal reads as the trigger's, and the runs between them change
// their row.
void StatementReuseTest::failedRunThenRunsAgain()
{
    m_f->db->execute(m_f->dialect.isSqlServer()
            ? m_f->sql("create trigger refuse on {t} after update as "
                       "if exists (select 1 from inserted where code < 0) throw 50000, 'boom', 1;")
            : m_f->sql("create trigger refuse before update on {t} when new.code < 0 "
                       "begin select raise(abort, 'boom'); end"));
    const auto setCode = [&](std::int64_t code) {
        auto update = m_f->prepare("update {t} set code = ? where id = ?");
        update->bindAll(code, 1);
        update->exec();
    };
    const auto code = [&] {
        auto read = m_f->prepare("select code from {t} where id = ?");
        read->bind(1, 1);
        return read->next() ? read->int64(0) : -100;
    };
    for (const std::int64_t refused : { -1, -2 }) {
        QVERIFY(errorOf([&] { setCode(refused); }).contains(QStringLiteral("boom")));
        QVERIFY(errorOf([&] { setCode(refused); }).contains(QStringLiteral("boom")));
        setCode(-refused);
        QCOMPARE(code(), -refused);
    }
}

// The code merge and the course-group transfer make their temporary tables
// anew before each run of the same text, which writes into them: the rows
// go into the table as it is now.
void StatementReuseTest::temporaryTableMadeAnewBetweenRuns()
{
    if (!m_f->dialect.isSqlServer())
        QSKIP("OUTPUT … INTO is SQL Server's");
    const QString makeCopy = m_f->sql("if object_id('tempdb..#moved') is not null drop table #moved;\n"
                                      "select id, code into #moved from {t} where 1 = 0");
    const auto move = [&](std::int64_t to) {
        auto update = m_f->prepare("update {t} set code = ? output deleted.id, deleted.code into #moved "
                                   "where id = ?");
        update->bindAll(to, 1);
        update->exec();
    };
    const auto moved = [&] {
        auto read = m_f->prepare("select id, code from #moved where id > ?");
        read->bind(1, 0);
        QStringList rows;
        while (read->next())
            rows << QStringLiteral("%1:%2").arg(read->int64(0)).arg(read->int64(1));
        return rows.join(QLatin1Char(' '));
    };
    m_f->db->execute(m_f->sql("update {t} set code = 5 where id = 1"));
    m_f->db->execute(makeCopy);
    move(9);
    QCOMPARE(moved(), QStringLiteral("1:5"));
    m_f->db->execute(makeCopy);
    move(7);
    QCOMPARE(moved(), QStringLiteral("1:9"));
}

// A kept statement reading every column names the ones the table has now,
// not those it had when the statement was first read.
void StatementReuseTest::columnNamesAfterTheTableChanged()
{
    const auto names = [&] {
        auto read = m_f->prepare("select * from {t} where id = 1");
        [&] { QVERIFY(read->next()); }();
        QStringList columns;
        for (int i = 0; i < read->columnCount(); ++i)
            columns << read->columnName(i).toLower();
        return columns;
    };
    QCOMPARE(names(), (QStringList { "id", "name", "code", "photo" }));
    m_f->db->execute(m_f->sql("alter table {t} add grade integer"));
    QCOMPARE(names(), (QStringList { "id", "name", "code", "photo", "grade" }));
    auto grade = m_f->prepare("select * from {t} where id = 1");
    QVERIFY(grade->next());
    QVERIFY(grade->isNull(QStringLiteral("grade")));
}

SABT_TEST(StatementReuseTest)
#include "tst_statementreuse.moc"
