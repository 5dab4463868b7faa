/*
 * Turns each journal block into the opposite writes, chosen by the block's kind, and gathers in
 * the shared record what those writes changed. The block's names are first looked up in the
 * catalog read at construction; the rows now in the table are then compared by digest with what
 * the change left, and only then written. Most checks are made row by row or key by key between
 * the writes, so a refusal can leave earlier writes of the same block behind and the caller must
 * roll back. The separate question whether a block was ever written uses the same lookups and
 * digests but writes nothing.
 */
#include "BlockReversal.h"

#include "AddedRowidsReversal.h"
#include "IdentityInsert.h"
#include "MovedRowsReversal.h"
#include "ReversalChecks.h"
#include "RowMatching.h"
#include "changelog/RowImage.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "db/Statement.h"

#include <algorithm>
#include <optional>
#include <set>

namespace sabt {

using namespace rows;
using namespace reversal;

namespace {

// The digests of rows read from the table, of the block's columns.
std::vector<QByteArray> digestsOf(const RowDigest &digest, const TableRows &now, const QStringList &columns)
{
    // The table may list its columns in another order than the block, or have more of them, so
    // each row is first cut down to the block's columns in the block's order; otherwise equal rows
    // would give different digests.
    std::vector<QByteArray> digests;
    digests.reserve(now.rows.size());
    for (const Row &row : now.rows)
        digests.push_back(digest(pick(now.columns, row, columns)));
    return digests;
}

bool holds(const std::vector<QByteArray> &digests, const QByteArray &digest)
{
    return std::find(digests.begin(), digests.end(), digest) != digests.end();
}

} // namespace

BlockReversal::BlockReversal(SchoolConnection &connection, ChangeRecord &record)
    : m_connection(connection)
    , m_dialect(connection.dialect())
    , m_catalog(TableCatalog::read(connection))
    , m_record(record)
{
    // Both must be read before the first block is reversed: insertAgain asks the catalog whether
    // the table has an identity column and which columns can be inserted at all.
    m_catalog.readIdentities(connection);
    m_catalog.readGenerated(connection);
}

void BlockReversal::reverse(const JournalBlock &block)
{
    const TableCatalog::Table &table = tableOf(block.table);
    switch (block.kind) {
    case TableRows::Kind::Deleted:
        insertAgain(table, block);
        break;
    case TableRows::Kind::Moved:
        moveBack(table, block);
        break;
    case TableRows::Kind::Overwritten:
        writeBack(table, block);
        break;
    case TableRows::Kind::Added:
        removeAdded(table, block);
        break;
    case TableRows::Kind::AddedRowids:
        removeAddedRowids(m_connection, table, block, m_record);
        break;
    }
}

const TableCatalog::Table &BlockReversal::tableOf(const QString &name) const
{
    // The reference returned points into m_catalog, so it is good for as long as this object and
    // its catalog stay as they are.
    const TableCatalog::Table *table = m_catalog.find(name);
    if (!table)
        throw Error(
            QStringLiteral("جدول «%1» كه اين تغيير در آن نوشت ديگر در پايگاه داده نيست؛ چيزي تغيير نكرد.")
                .arg(name));
    return *table;
}

QString BlockReversal::qualified(const TableCatalog::Table &table) const
{
    return QStringLiteral("dbo.") + m_dialect.quote(table.name);
}

// Every row of the table that the condition finds, held to the end of the
// transaction.
TableRows BlockReversal::select(const TableCatalog::Table &table, const QString &where, const Row &binds)
{
    // Every column is read, although the digests need only the block's, because removeAdded
    // records these rows whole for its own undo.
    auto query = m_connection.prepare(
        QStringLiteral("SELECT * FROM %1%2 WHERE %3").arg(qualified(table), m_dialect.lockedRead(), where));
    bindValues(*query, binds);
    TableRows rows(table.name);
    readRows(*query, rows);
    return rows;
}

TableRows BlockReversal::rowsAt(const TableCatalog::Table &table, const QStringList &columns, const Row &row)
{
    // The key is used when the given columns carry it, else the student code. By code several rows
    // can come back, so callers cannot take the first one for the row they mean.
    QStringList by = table.keyColumns;
    if (!carriesKey(table, columns))
        by = table.codeColumn.isEmpty() || indexOf(columns, table.codeColumn) < 0
            ? QStringList()
            : QStringList { table.codeColumn };
    Row binds;
    const QString where = condition(m_dialect, by, pick(columns, row, by), binds);
    return select(table, where, binds);
}

bool BlockReversal::neverWritten(const JournalBlock &block)
{
    // Each case stops at the first row that speaks against it, and a block without rows counts as
    // never written.
    const TableCatalog::Table &table = tableOf(block.table);
    const RowDigest digest(block.columns, block.generated);
    switch (block.kind) {
    case TableRows::Kind::Deleted:
        // Each deleted row still there as it was.
        return std::all_of(block.rows.begin(), block.rows.end(), [&](const Row &row) {
            return holds(digestsOf(digest, rowsAt(table, block.columns, row), block.columns), digest(row));
        });
    case TableRows::Kind::Overwritten:
        // Each overwritten row still of its old values.
        return std::all_of(block.rows.begin(), block.rows.end(), [&](const Row &row) {
            const TableRows now = rowsAt(table, block.columns, row);
            // The size is tested first, since front() needs a row; an overwritten row must also be
            // the only one found.
            return now.rows.size() == 1 && digestsOf(digest, now, block.columns).front() == digest(row);
        });
    case TableRows::Kind::Added:
        // No row of an added row's key.
        return std::all_of(block.rows.begin(), block.rows.end(), [&](const Row &key) {
            Row binds;
            const QString where = condition(m_dialect, columnsOf(table, block.keyColumns), key, binds);
            return select(table, where, binds).rows.empty();
        });
    case TableRows::Kind::AddedRowids:
        return addedRowidsAbsent(m_connection, table, block);
    case TableRows::Kind::Moved:
        break;
    }
    // Each moved row still at its old code, as it was: its digest, taken
    // with the code it was given, is the one kept.
    const QStringList keys = columnsOf(table, block.keyColumns);
    const QString code = columnsOf(table, { block.codeColumn }).front();
    const int codeAt = indexOf(block.columns, block.codeColumn);
    // A kept row holds the key values, then the old code, then the new one. With one key column,
    // from is 1, the old code is at 1 and the new code at 2.
    const auto from = size_t(keys.size());
    for (size_t r = 0; r < block.rows.size(); ++r) {
        const Row &kept = block.rows[r];
        Row binds;
        const QString where = condition(m_dialect, QStringList(keys) << code,
            Row(kept.begin(), kept.begin() + std::ptrdiff_t(from + 1)), binds);
        const TableRows now = select(table, where, binds);
        std::vector<QByteArray> digests;
        for (const Row &row : now.rows) {
            Row moved = pick(now.columns, row, block.columns);
            // For a kept row (7, 100, 200) the search is for key 7 at code 100. The code 100 it
            // finds is replaced by 200 before hashing, because the kept digest was taken after the
            // move; the digests are equal only if nothing else in the row differs.
            if (codeAt >= 0)
                moved[size_t(codeAt)] = kept.at(from + 1);
            digests.push_back(digest(moved));
        }
        if (!holds(digests, block.digests.at(r)))
            return false;
    }
    return true;
}

// Rows the change deleted: inserted again, unless a row of the same key
// stands there now (in a table without a key, the same row at its code).
void BlockReversal::insertAgain(const TableCatalog::Table &table, const JournalBlock &block)
{
    // The columns the database writes itself are left to it.
    const QStringList kept = TableCatalog::insertable(table, block.columns);
    const QStringList columns = columnsOf(table, kept);
    const bool keyed = carriesKey(table, columns);
    if (!keyed) {
        // Without a key, only the content can tell whether a row is back already. This whole check
        // runs before the first insert, so identical rows within the block do not refuse each
        // other.
        const RowDigest digest(block.columns, block.generated);
        std::set<QByteArray> inserted;
        for (const Row &row : block.rows)
            inserted.insert(digest(row));
        std::set<QByteArray> codes;
        for (const Row &row : block.rows) {
            const QString code = codeOf(table, block.columns, row);
            // Rows of one code would all read the same rows from the table, so each code is looked
            // up once.
            if (!codes.insert(code.toUtf8()).second)
                continue;
            for (const QByteArray &there :
                digestsOf(digest, rowsAt(table, block.columns, row), block.columns)) {
                if (inserted.count(there))
                    refuse(true, table, code, QString());
            }
        }
    }
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        names << m_dialect.quote(column);
        marks << QStringLiteral("?");
    }
    // Must be a named object that lasts through all the inserts below, since the old identity
    // values are written back explicitly.
    const IdentityInsert identity(m_connection, qualified(table), table.hasIdentity);
    auto insert = m_connection.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(qualified(table), names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
    // The record is kept in one of two ways: with a key, the image notes the state around each
    // insert; without one, the inserted rows are collected in added, where all inserted columns
    // together serve as the key.
    std::optional<RowImage> image;
    if (keyed)
        image.emplace(m_connection.db(), m_dialect, qualified(table), table.name, table.keyColumns);
    TableRows added(table.name, columns, {}, TableRows::Kind::Added);
    added.keyColumns = columns;
    // Last row first, the reverse of the order in the block.
    for (auto whole = block.rows.rbegin(); whole != block.rows.rend(); ++whole) {
        const Row row = pick(block.columns, *whole, kept);
        if (image) {
            const Row key = pick(columns, row, table.keyColumns);
            if (!image->before(key).empty())
                refuse(true, table, codeOf(table, columns, row), keyText(table.keyColumns, key));
        }
        // The image's before() has to come ahead of this insert and after() behind it, for each
        // row; before() also shows whether the key is already taken.
        insert->reset();
        bindValues(*insert, row);
        expectRows(insert->exec(), 1, table);
        if (image)
            image->after();
        else
            added.rows.push_back(row);
    }
    if (image) {
        for (TableRows &rows : image->take())
            addRows(m_record.before, std::move(rows));
    }
    addRows(m_record.before, std::move(added));
    // The first count is of rows deleted, as in removeAdded; rows inserted or overwritten are
    // counted in the last one.
    addCounts(m_record.tables, { table.name, 0, 0, std::int64_t(block.rows.size()) });
}

void BlockReversal::moveBack(const TableCatalog::Table &table, const JournalBlock &block)
{
    moveRowsBack(m_connection, table, block, m_record);
}

// Rows the change overwrote: their old values written back, each row found
// by its key and as the change left it.
void BlockReversal::writeBack(const TableCatalog::Table &table, const JournalBlock &block)
{
    const RowDigest digest(block.columns, block.generated);
    const QStringList columns = columnsOf(table, block.columns);
    const QStringList keys = columnsOf(table, block.keyColumns);
    QStringList set;
    QStringList written;
    // The key columns find the row and are not set. For columns (id, name, grade) with key id, set
    // becomes name and grade, and written keeps the same order for the binding.
    for (const QString &column : columns) {
        if (indexOf(keys, column) < 0) {
            set << m_dialect.quote(column) + QStringLiteral(" = ?");
            written << column;
        }
    }
    QStringList where;
    for (const QString &key : keys)
        where << m_dialect.quote(key) + QStringLiteral(" = ?");
    auto update = m_connection.prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(qualified(table), set.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))));
    RowImage image(m_connection.db(), m_dialect, qualified(table), table.name, keys);
    // Going backwards matters if a key is in the block twice. For a value that went from 5 to 6 to
    // 7, the second entry expects 7 and writes 6, and then the first expects 6 and writes 5;
    // forwards, the first would find 7 and refuse.
    for (size_t r = block.rows.size(); r-- > 0;) {
        const Row &old = block.rows[r];
        const Row key = pick(columns, old, keys);
        const std::vector<Row> &now = image.before(key);
        // No row and several rows are both refused, and the size test also guards front(). The
        // digest is of the row after the change, whereas block.rows holds its values from before.
        if (now.size() != 1
            || digest(pick(image.columns(), now.front(), block.columns)) != block.digests.at(r))
            refuse(false, table, codeOf(table, columns, old), keyText(keys, key));
        update->reset();
        bindValues(*update, pick(columns, old, written));
        // The key's marks follow those of the SET list: with two written columns the key is bound
        // from position 3.
        bindValues(*update, key, int(written.size()) + 1);
        expectRows(update->exec(), 1, table);
        image.after();
    }
    for (TableRows &rows : image.take())
        addRows(m_record.before, std::move(rows));
    addCounts(m_record.tables, { table.name, 0, 0, std::int64_t(block.rows.size()) });
}

// Rows the change added: deleted, each key's rows exactly as the change left
// them.
void BlockReversal::removeAdded(const TableCatalog::Table &table, const JournalBlock &block)
{
    const RowDigest digest(block.columns, block.generated);
    const QStringList keys = columnsOf(table, block.keyColumns);
    // The block's rows hold only key values here, and several added rows can share a key. Keys A,
    // A, B make two groups, A with two digests and B with one, and B is taken first.
    KeyGroups expected;
    for (size_t r = 0; r < block.rows.size(); ++r)
        expected.add(block.rows[r], block.digests.at(r), r);
    TableRows deleted(table.name);
    for (size_t k = expected.keys.size(); k-- > 0;) {
        const Row &key = expected.keys[k];
        Row binds;
        const QString where = condition(m_dialect, keys, key, binds);
        TableRows now = select(table, where, binds);
        const std::vector<QByteArray> digests = digestsOf(digest, now, block.columns);
        // The DELETE below takes every row of the key, so the whole group must match: a row added
        // since under the same key would otherwise be deleted with it.
        if (!sameDigests(digests, expected.digests[k])) {
            // With no row left to read the code from, it is looked for among the key values
            // themselves.
            const QString code
                = now.rows.empty() ? codeOf(table, keys, key) : codeOf(table, now.columns, now.rows.front());
            // True stands for a row too many, as where insertAgain finds a place taken; with the
            // same number or fewer, a row was changed or is gone.
            refuse(digests.size() > expected.digests[k].size(), table, code, keyText(keys, key));
        }
        // Uses the condition and binds of the select, so it reaches the rows just checked, and the
        // count must agree with theirs.
        auto remove
            = m_connection.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualified(table), where));
        bindValues(*remove, binds);
        expectRows(remove->exec(), std::int64_t(now.rows.size()), table);
        // Each group is read with the same SELECT *, so the columns of the first one found serve
        // for all.
        if (deleted.columns.isEmpty())
            deleted.columns = now.columns;
        for (Row &row : now.rows)
            deleted.rows.push_back(std::move(row));
    }
    addRows(m_record.before, std::move(deleted));
    addCounts(m_record.tables, { table.name, std::int64_t(block.rows.size()), 0, 0 });
}

} // namespace sabt
