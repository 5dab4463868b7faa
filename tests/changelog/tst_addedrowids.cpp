// Rows a set-based insert adds, kept by their rowids: the hash taken as the
// insert writes a row is the hash the undo takes of the row it reads back,
// whatever SQLite's affinities made of the values; and the journal keeps
// the ranges and hashes whole, or refuses the block as damaged.
#include "support/TestRegistry.h"

#include "changelog/AddedRowids.h"
#include "changelog/JournalBlockCodec.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "db/RowHash.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"

#include <QCborArray>
#include <QCborValue>
#include <QTest>
#include <QtEndian>
#include <limits>

using namespace sabt;
using test::SchoolFixture;

namespace {

// The hash of each row of the table as a provider reads it back, by rowid.
QByteArray hashesReadBack(SchoolConnection &school, const QString &table)
{
    auto rows = school.prepare(QStringLiteral("SELECT * FROM dbo.%1 ORDER BY rowid").arg(table));
    QByteArray hashes;
    while (rows->next()) {
        db::RowHash hash;
        for (int i = 0; i < rows->columnCount(); ++i)
            hash.add(rows->value(i));
        hashes += hash.result();
    }
    return hashes;
}

TableRows rangesBlock(const std::vector<std::pair<qint64, qint64>> &ranges, qint64 rows)
{
    TableRows block(QStringLiteral("CourseGroups"),
        { QStringLiteral("SchoolCode"), QStringLiteral("GroupCode") }, {}, TableRows::Kind::AddedRowids);
    block.keyColumns = block.columns;
    for (const auto &[first, last] : ranges)
        block.rows.push_back({ QVariant::fromValue(first), QVariant::fromValue(last) });
    for (qint64 r = 0; r < rows; ++r)
        block.rowHashes += db::RowHash::of({ QVariant::fromValue(r) });
    return block;
}

} // namespace

class AddedRowidsTest : public QObject {
    Q_OBJECT
private slots:
    void hashAsTheRowIsRead_data();
    void hashAsTheRowIsRead();
    void rangesOfTheRowsAdded_data() { test::addFileProviderRows(); }
    void rangesOfTheRowsAdded();
    void blockKeptWhole();
    void damagedBlockRefused_data();
    void damagedBlockRefused();
};

void AddedRowidsTest::hashAsTheRowIsRead_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    const auto add = [](const char *name, const char *type, const char *value) {
        for (const QString &provider : test::fileProviders())
            QTest::addRow("%s / %s", name, qPrintable(provider))
                << provider << QString::fromLatin1(type) << QString::fromUtf8(value);
    };
    add("digits into an integer column", "INTEGER", "'12'");
    add("blanks around digits into an integer column", "INTEGER", "' 12 '");
    add("a whole real into an integer column", "INTEGER", "7.0");
    add("a fraction into an integer column", "INTEGER", "7.5");
    add("a text that is no number into an integer column", "INTEGER", "'abc'");
    add("the greatest integer", "INTEGER", "9223372036854775807");
    add("the least integer", "INTEGER", "-9223372036854775808");
    add("an integer into a real column", "REAL", "5");
    add("beyond 2^53 into a real column", "REAL", "9007199254740993");
    add("a real to its last bit", "REAL", "0.1");
    add("an integer into a text column", "NVARCHAR(30)", "12");
    add("a real into a text column", "NVARCHAR(30)", "0.1");
    add("bytes into a text column", "NVARCHAR(30)", "x'3132'");
    add("Persian text", "NVARCHAR(30)", "'پيام هاي آسماني'");
    add("an empty text", "NVARCHAR(30)", "''");
    add("a null", "NVARCHAR(30)", "NULL");
    add("a real text into a numeric column", "NUMERIC", "'1.0'");
    add("a text into a column of no type", "", "'12'");
    add("bytes into a column of no type", "BLOB", "x'00ff'");
}

// One row inserted by a statement over a whole table, its value put through
// the column's affinity: its kept hash is the one an undo takes of it.
void AddedRowidsTest::hashAsTheRowIsRead()
{
    QFETCH(QString, provider);
    QFETCH(QString, type);
    QFETCH(QString, value);
    SchoolFixture school(1, provider);
    school.exec(QStringLiteral("CREATE TABLE dbo.t (k INTEGER, v %1)").arg(type));
    school.exec(QStringLiteral("INSERT INTO dbo.t VALUES (1, 'there before')"));
    db::Connection &db = school.connection().db();
    db::Transaction transaction(db);
    std::optional<AddedRowids> rowids = AddedRowids::before(db, QStringLiteral("t"));
    QVERIFY(rowids);
    const QStringList values = rowids->hashedValues(
        { QStringLiteral("k"), QStringLiteral("v") }, { QStringLiteral("n.k"), QStringLiteral("n.v") });
    const std::int64_t inserted
        = db.execute(QStringLiteral("INSERT INTO dbo.t (k, v) SELECT %1 FROM (SELECT 2 AS k, %2 AS v"
                                    " UNION ALL SELECT 3, %2) AS n")
                         .arg(values.join(QStringLiteral(", ")), value));
    QCOMPARE(inserted, 2);
    const std::optional<TableRows> added = rowids->after(inserted);
    QVERIFY(added);
    QCOMPARE(added->rows.size(), size_t(1));
    QCOMPARE(added->rows[0][0].toLongLong(), 2);
    QCOMPARE(added->rows[0][1].toLongLong(), 3);
    QCOMPARE(added->rowHashes, hashesReadBack(school.connection(), QStringLiteral("t")).mid(8));
}

// A table whose key is its rowid takes the key's values anywhere among the
// rowids there; a table with a default is read after the insert. Each gets
// ranges of exactly the rows added.
void AddedRowidsTest::rangesOfTheRowsAdded()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(
        QStringLiteral("CREATE TABLE dbo.keyed (k INTEGER NOT NULL, v NVARCHAR(10), PRIMARY KEY (k))"));
    school.exec(QStringLiteral("CREATE TABLE dbo.defaulted (k INTEGER, v NVARCHAR(10) DEFAULT 'd')"));
    school.exec(QStringLiteral("INSERT INTO dbo.keyed VALUES (5, 'a'), (9, 'b')"));
    school.exec(QStringLiteral("INSERT INTO dbo.defaulted (k) VALUES (1)"));
    db::Connection &db = school.connection().db();
    for (const QString &table : { QStringLiteral("keyed"), QStringLiteral("defaulted") }) {
        db::Transaction transaction(db);
        std::optional<AddedRowids> rowids = AddedRowids::before(db, table);
        QVERIFY(rowids);
        const QStringList values = rowids->hashedValues({ QStringLiteral("k") }, { QStringLiteral("n.k") });
        const std::int64_t inserted = db.execute(
            QStringLiteral("INSERT INTO dbo.%1 (k) SELECT %2 FROM (SELECT 3 AS k UNION ALL SELECT 4"
                           " UNION ALL SELECT 6 UNION ALL SELECT 10) AS n")
                .arg(table, values.first()));
        const std::optional<TableRows> added = rowids->after(inserted);
        QVERIFY(added);
        QStringList ranges;
        for (const std::vector<QVariant> &range : added->rows)
            ranges << QStringLiteral("%1-%2").arg(range[0].toLongLong()).arg(range[1].toLongLong());
        QCOMPARE(ranges.join(QLatin1Char(',')),
            table == QLatin1String("keyed") ? QStringLiteral("3-4,6-6,10-10") : QStringLiteral("2-5"));
        QCOMPARE(added->rowCount(), 4);
        QByteArray hashes = hashesReadBack(school.connection(), table);
        if (table == QLatin1String("keyed"))
            hashes = hashes.mid(0, 16) + hashes.mid(24, 8) + hashes.mid(40, 8); // 3 4 [5] 6 [9] 10
        else
            hashes = hashes.mid(8);
        QCOMPARE(added->rowHashes, hashes);
    }
}

// A block of ranges comes back from the journal as it went in, its ranges
// as rows and one digest per row.
void AddedRowidsTest::blockKeptWhole()
{
    const TableRows block = rangesBlock({ { 3, 4 }, { 10, 10 }, { -2, -1 } }, 5);
    const JournalBlock decoded = decodeBlock(encodeBlock(1, 1, block));
    QCOMPARE(decoded.kind, TableRows::Kind::AddedRowids);
    QCOMPARE(decoded.rows, block.rows);
    QCOMPARE(decoded.digests.size(), size_t(5));
    QCOMPARE(decoded.digests[4], block.rowHashes.mid(32, 8));
    QCOMPARE(decoded.keyColumns, block.keyColumns);
}

void AddedRowidsTest::damagedBlockRefused_data()
{
    QTest::addColumn<QString>("damage");
    for (const char *damage : { "first after last", "a range of three numbers", "a range of texts",
             "one row counted more", "a digest missing", "a range too wide to count" })
        QTest::addRow("%s", damage) << QString::fromLatin1(damage);
}

// A block whose ranges, count and digests disagree is refused, even when
// its own digest was made again after the damage.
void AddedRowidsTest::damagedBlockRefused()
{
    QFETCH(QString, damage);
    StoredBlock stored = encodeBlock(1, 1, rangesBlock({ { 3, 4 }, { 10, 10 } }, 3));
    QCborArray ranges = QCborValue::fromCbor(stored.cells).toArray();
    if (damage == QLatin1String("first after last"))
        ranges[1] = QCborArray { 11, 10 };
    else if (damage == QLatin1String("a range of three numbers"))
        ranges[1] = QCborArray { 10, 10, 10 };
    else if (damage == QLatin1String("a range of texts"))
        ranges[1] = QCborArray { QStringLiteral("10"), QStringLiteral("10") };
    else if (damage == QLatin1String("one row counted more"))
        ++stored.rowCount;
    else if (damage == QLatin1String("a digest missing"))
        stored.digests.chop(8);
    else
        ranges[1] = QCborArray { std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max() };
    stored.cells = ranges.toCborValue().toCbor();
    stored.digest = blockDigest(stored);
    QVERIFY_THROWS_EXCEPTION(JournalDamage, decodeBlock(stored));
}

SABT_TEST(AddedRowidsTest)
#include "tst_addedrowids.moc"
