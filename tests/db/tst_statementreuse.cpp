// A connection compiles a text once and hands the compiled statement to the
// next prepare() of the same text, on every provider. Reuse must not carry
// anything over from the statement before: its half-read rows, its failure,
// its reset.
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

private:
    std::unique_ptr<Fixture> m_f;
};

void StatementReuseTest::init()
{
    QFETCH(QString, provider);
    m_f = std::make_unique<Fixture>(provider);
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

SABT_TEST(StatementReuseTest)
#include "tst_statementreuse.moc"
