// A part's blocks as the journal stores them: encoded together (on several
// threads when they hold many rows) exactly as one after another, and a
// moved row's digest that of the row as the move left it.
#include "support/TestRegistry.h"

#include "changelog/JournalBlockCodec.h"
#include "changelog/RowDigest.h"
#include "db/TypedValue.h"

#include <QTest>

using namespace sabt;

namespace {

const QStringList columns { QStringLiteral("StudentCode"), QStringLiteral("Timeyear"), QStringLiteral("Name"),
    QStringLiteral("Average"), QStringLiteral("Photo"), QStringLiteral("Fee") };

std::vector<QVariant> row(qint64 code, int n)
{
    return { QVariant::fromValue(code), QVariant::fromValue(qint64(90 + n % 7)),
        n % 5 == 0 ? QVariant() : QVariant(QStringLiteral("نام %1").arg(n)), QVariant(n / 8.0),
        QVariant(QByteArray(n % 3, char(n))),
        db::TypedValue(db::TypedValue::Type::Decimal, QStringLiteral("%1.25").arg(n), 18, 2).toVariant() };
}

TableRows block(const QString &table, TableRows::Kind kind, int rows, qint64 firstCode)
{
    TableRows made(table, columns, {}, kind);
    made.keyColumns = { QStringLiteral("Timeyear") };
    made.codeColumn = QStringLiteral("StudentCode");
    for (int r = 0; r < rows; ++r) {
        made.rows.push_back(row(firstCode + r, r));
        if (kind == TableRows::Kind::Moved)
            made.movedTo.push_back(firstCode + 1000000 + r);
        if (kind == TableRows::Kind::Overwritten)
            made.written.push_back(row(firstCode + r, r + 1));
    }
    return made;
}

} // namespace

class JournalBlocksTest : public QObject {
    Q_OBJECT
private slots:
    void blocksTogetherAsOneByOne_data();
    void blocksTogetherAsOneByOne();
    void movedRowsDigestAfterTheMove();
    void digestOfAJournalWrittenBefore();
};

void JournalBlocksTest::blocksTogetherAsOneByOne_data()
{
    QTest::addColumn<std::vector<int>>("sizes");
    // Few rows go on one thread; many are shared out by runs of blocks of
    // uneven size, an empty block among them.
    QTest::newRow("few rows") << std::vector<int> { 3, 0, 5 };
    QTest::newRow("many rows") << std::vector<int> { 9000, 10, 0, 7000, 1, 4100 };
    QTest::newRow("one large block") << std::vector<int> { 20000 };
}

void JournalBlocksTest::blocksTogetherAsOneByOne()
{
    QFETCH(std::vector<int>, sizes);
    const TableRows::Kind kinds[] = { TableRows::Kind::Moved, TableRows::Kind::Deleted,
        TableRows::Kind::Overwritten, TableRows::Kind::Added };
    std::vector<TableRows> blocks;
    for (size_t b = 0; b < sizes.size(); ++b)
        blocks.push_back(
            block(QStringLiteral("T%1").arg(b), kinds[b % 4], sizes[b], qint64(100000 * (b + 1))));

    const std::vector<StoredBlock> together = encodeBlocks(7, blocks);
    std::vector<StoredBlock> oneByOne;
    for (const TableRows &rows : blocks) {
        if (!rows.rows.empty())
            oneByOne.push_back(encodeBlock(7, std::int64_t(oneByOne.size() + 1), rows));
    }
    QCOMPARE(together.size(), oneByOne.size());
    for (size_t b = 0; b < together.size(); ++b) {
        QCOMPARE(together[b].position, std::int64_t(b + 1));
        QCOMPARE(together[b].table, oneByOne[b].table);
        QCOMPARE(together[b].rowCount, oneByOne[b].rowCount);
        QVERIFY(together[b].cells == oneByOne[b].cells);
        QVERIFY(together[b].digests == oneByOne[b].digests);
        QCOMPARE(together[b].digest.toHex(), oneByOne[b].digest.toHex());
        QCOMPARE(decodeBlock(together[b]).rows.size(), size_t(together[b].rowCount));
    }
}

// The digest the undo compares a moved row with is the row's at its new
// code: as the row read back after the move hashes.
void JournalBlocksTest::movedRowsDigestAfterTheMove()
{
    const TableRows moved = block(QStringLiteral("Histories"), TableRows::Kind::Moved, 40, 5000);
    const StoredBlock stored = encodeBlock(1, 1, moved);
    const RowDigest digest(columns);
    QCOMPARE(stored.digests.size(), qsizetype(8 * moved.rows.size()));
    for (size_t r = 0; r < moved.rows.size(); ++r) {
        std::vector<QVariant> after = moved.rows[r];
        after[0] = QVariant::fromValue(qint64(moved.movedTo[r]));
        QCOMPARE(stored.digests.mid(qsizetype(8 * r), 8).toHex(), digest(after).toHex());
        QVERIFY(digest(after) != digest(moved.rows[r]));
    }
}

// A row's digest as journals written by earlier versions hold it, so that
// their undo still finds its rows: SHA-256 over the columns by lower-case
// name, each value with its kind and length, cut to eight bytes.
void JournalBlocksTest::digestOfAJournalWrittenBefore()
{
    const RowDigest digest({ QStringLiteral("StudentCode"), QStringLiteral("Name"), QStringLiteral("Photo"),
        QStringLiteral("Average") });
    const std::vector<QVariant> values { QVariant::fromValue(qint64(123)), QVariant(QStringLiteral("علی")),
        QVariant(QByteArray("ab")), QVariant() };
    QCOMPARE(digest(values).toHex(), QByteArray("c651bd96504b3c73"));
    QCOMPARE(digest.ofRows({ values }).toHex(), QByteArray("c651bd96504b3c73"));
}

SABT_TEST(JournalBlocksTest)
#include "tst_journalblocks.moc"
