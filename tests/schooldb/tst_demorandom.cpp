#include "support/TestRegistry.h"

#include "demo/DemoRandom.h"

#include <QTest>
#include <set>

using namespace sabt;

class DemoRandomTest : public QObject {
    Q_OBJECT
private slots:
    void sequenceIsTheStandardOne();
    void rangesAreInclusiveAndCovered_data();
    void rangesAreInclusiveAndCovered();
    void derivedSeedsDiffer();
};

void DemoRandomTest::sequenceIsTheStandardOne()
{
    // The 10000th number of the 64-bit Mersenne Twister seeded with 5489 is
    // fixed by the C++ standard: demo files stay the same on every platform.
    DemoRandom random(5489);
    std::uint64_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = random.next();
    QCOMPARE(value, 9981545732273789042ULL);
}

void DemoRandomTest::rangesAreInclusiveAndCovered_data()
{
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    QTest::newRow("one value") << qint64(7) << qint64(7);
    QTest::newRow("digits") << qint64(0) << qint64(9);
    QTest::newRow("negative to positive") << qint64(-3) << qint64(3);
    QTest::newRow("nine-digit codes near the top") << qint64(999999990) << qint64(999999999);
}

void DemoRandomTest::rangesAreInclusiveAndCovered()
{
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    DemoRandom random(11);
    std::set<std::int64_t> small, wide;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.between(static_cast<int>(low), static_cast<int>(high));
        const std::int64_t w = random.between64(low, high);
        QVERIFY(v >= low && v <= high);
        QVERIFY(w >= low && w <= high);
        small.insert(v);
        wide.insert(w);
    }
    QCOMPARE(static_cast<qint64>(small.size()), high - low + 1);
    QCOMPARE(static_cast<qint64>(wide.size()), high - low + 1);
}

void DemoRandomTest::derivedSeedsDiffer()
{
    std::set<std::uint64_t> seeds;
    for (std::uint64_t seed : { 0ULL, 1ULL, 2ULL }) {
        for (std::uint64_t part = 0; part < 8; ++part)
            seeds.insert(deriveSeed(seed, part));
    }
    QCOMPARE(seeds.size(), size_t(24));
}

SABT_TEST(DemoRandomTest)
#include "tst_demorandom.moc"
