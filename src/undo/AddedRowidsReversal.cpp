/*
 * Undoes an insert that is known only by ranges of rowids and one hash per added row. Both entry
 * points first settle on a usable rowid name and then work range by range: the check counts what
 * stands in each range, while the removal compares every row with its hash before it deletes the
 * range. The hashes lie in one flat list for all ranges, so a row's place in it follows from its
 * range and its distance from the first rowid. A refusal can come when other ranges are already
 * deleted, so the caller must then roll its transaction back.
 */
#include "AddedRowidsReversal.h"

#include "ReversalChecks.h"
#include "RowMatching.h"
#include "changelog/AddedRowids.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "db/RowHash.h"
#include "db/Statement.h"

namespace sabt {

using namespace rows;
using namespace reversal;

namespace {

QString qualified(const SchoolConnection &connection, const TableCatalog::Table &table)
{
    return QStringLiteral("dbo.") + connection.dialect().quote(table.name);
}

// The table's rowid by a name no column of it takes.
QString rowidOf(const TableCatalog::Table &table)
{
    const QString rowid = rowidName(table.columns);
    if (rowid.isEmpty())
        throw Error(QStringLiteral("رديف‌هاي جدول «%1» ديگر با شماره رديف پيدا نمي‌شوند؛ چيزي تغيير "
                                   "نكرد.")
                        .arg(table.name));
    return rowid;
}

// A range is a row of two values, its first and its last rowid, both inclusive.
std::int64_t first(const Row &range)
{
    return range.at(0).toLongLong();
}

std::int64_t last(const Row &range)
{
    return range.at(1).toLongLong();
}

} // namespace

bool addedRowidsAbsent(
    SchoolConnection &connection, const TableCatalog::Table &table, const JournalBlock &block)
{
    const QString rowid = rowidOf(table);
    auto count = connection.prepare(QStringLiteral("SELECT count(*) AS rows FROM %1 WHERE %2")
                                        .arg(qualified(connection, table), rowidRange(rowid)));
    // One row in one range is enough to answer no; a block without ranges answers yes.
    for (const Row &range : block.rows) {
        count->reset();
        count->bindAll(first(range), last(range));
        if (count->next() && count->int64(0) > 0)
            return false;
    }
    return true;
}

void removeAddedRowids(SchoolConnection &connection, const TableCatalog::Table &table,
    const JournalBlock &block, ChangeRecord &record)
{
    const QString rowid = rowidOf(table);
    const QStringList columns = columnsOf(table, block.columns);
    QString values;
    for (const QString &column : columns)
        values += QStringLiteral(", ") + connection.dialect().quote(column);
    const QString from
        = QStringLiteral(" FROM %1 WHERE %2").arg(qualified(connection, table), rowidRange(rowid));
    auto read = connection.prepare(QStringLiteral("SELECT %1 AS sabt_rowid%2").arg(rowid, values) + from
        + QStringLiteral(" ORDER BY 1"));
    auto remove = connection.prepare(QStringLiteral("DELETE") + from);
    const QStringList keys = table.keyColumns;
    // Where each range's hashes start among the block's.
    std::vector<size_t> starts;
    size_t hashes = 0;
    // With ranges 10 to 12 and 20 to 21 the starts are 0 and 3, so the hash of rowid 21 is at
    // index 3 + 1 = 4.
    for (const Row &range : block.rows) {
        starts.push_back(hashes);
        hashes += size_t(last(range) - first(range) + 1);
    }
    TableRows deleted(table.name);
    std::vector<Row> taken;
    for (size_t r = block.rows.size(); r-- > 0;) {
        const Row &range = block.rows[r];
        read->reset();
        read->bindAll(first(range), last(range));
        // In a range 10 to 12 that has lost 11, the read gives 10 and then 12 while 11 is
        // expected, and the refusal names 11.
        std::int64_t expected = first(range);
        Row row(size_t(columns.size()));
        std::vector<Row> now;
        while (read->next()) {
            const std::int64_t at = read->int64(0);
            for (int i = 0; i < columns.size(); ++i)
                row[size_t(i)] = read->value(i + 1);
            const Row key = pick(columns, row, keys);
            // A rowid with no row: the row was deleted since.
            if (at != expected)
                refuse(false, table, QString(), QStringLiteral("%1 = %2").arg(rowid).arg(expected));
            if (db::RowHash::of(row) != block.digests.at(starts[r] + size_t(at - first(range))))
                refuse(false, table, codeOf(table, columns, row), keyText(keys, key));
            now.push_back(row);
            ++expected;
        }
        // A gap at the end of a range gives no row to compare, so it shows only here: with 12
        // gone, the loop ends with 12 expected instead of 13.
        if (expected != last(range) + 1)
            refuse(false, table, QString(), QStringLiteral("%1 = %2").arg(rowid).arg(expected));
        remove->reset();
        remove->bindAll(first(range), last(range));
        expectRows(remove->exec(), std::int64_t(now.size()), table);
        // Kept in the reverse of the order read. BlockReversal::insertAgain walks its rows
        // backwards, so undoing this undo puts them back in the order of the ranges and their
        // rowids.
        for (auto it = now.rbegin(); it != now.rend(); ++it)
            taken.push_back(std::move(*it));
    }
    deleted.columns = columns;
    deleted.rows = std::move(taken);
    addRows(record.before, std::move(deleted));
    addCounts(record.tables, { table.name, std::int64_t(block.digests.size()), 0, 0 });
}

} // namespace sabt
