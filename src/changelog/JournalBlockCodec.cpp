/*
 * Turns blocks of rows into the form the journal stores and back. encodeBlocks() drops empty
 * blocks, numbers the rest and shares them among threads; encodeBlock() writes the names as JSON
 * and the cells as CBOR, has the row digests made, and seals the result with blockDigest().
 * decodeBlock() goes the other way and throws JournalDamage at the first thing that does not
 * agree. What a row's cells hold depends on the block's kind, so the switch in encodeBlock() and
 * the width and digest checks in decodeBlock() must change together.
 */
#include "JournalBlockCodec.h"

#include "JournalCells.h"
#include "RowDigest.h"

#include <QCborArray>
#include <QCborValue>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

namespace sabt {

namespace {

constexpr qsizetype rowDigestSize = 8;
constexpr qsizetype blockDigestSize = 16;

// Rows encoded on one thread before the work is shared out.
constexpr size_t rowsPerThread = 4096;
constexpr unsigned mostThreads = 4;

// These names are stored, hashed into the block digest and compared again by decodeBlock():
// changing one makes the blocks already written with it unreadable.
QString kindName(TableRows::Kind kind)
{
    switch (kind) {
    case TableRows::Kind::Deleted:
        return QStringLiteral("deleted");
    case TableRows::Kind::Moved:
        return QStringLiteral("moved");
    case TableRows::Kind::Overwritten:
        return QStringLiteral("overwritten");
    case TableRows::Kind::Added:
        return QStringLiteral("added");
    case TableRows::Kind::AddedRowids:
        return QStringLiteral("added-rowids");
    }
    return QString();
}

QString namesJson(const QStringList &names)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

[[noreturn]] void damaged(const QString &what)
{
    throw JournalDamage { what };
}

// An empty array is accepted and gives no names, but empty text is not JSON and counts as damage.
// That is why decodeBlock() tests generated for emptiness before coming here.
QStringList namesOf(const QString &json, const QString &what)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        damaged(what);
    QStringList names;
    for (const QJsonValue &name : document.array()) {
        if (!name.isString() || name.toString().isEmpty())
            damaged(what);
        names << name.toString();
    }
    return names;
}

// The first match wins, whatever its case; -1 means no such column, which callers must handle.
int indexOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::vector<int> indexesOf(const QStringList &columns, const QStringList &names)
{
    std::vector<int> indexes;
    for (const QString &name : names)
        indexes.push_back(indexOf(columns, name));
    return indexes;
}

std::vector<QVariant> picked(const std::vector<QVariant> &row, const std::vector<int> &indexes)
{
    std::vector<QVariant> values;
    values.reserve(indexes.size());
    // An index of -1 turns into a huge size_t, at which at() throws std::out_of_range: a key
    // column absent from the columns stops the encoding instead of storing a wrong cell.
    for (int i : indexes)
        values.push_back(row.at(size_t(i)));
    return values;
}

// A range of rowids as an AddedRowids block keeps it: two integers, the
// first not past the last, and not so far apart that the rows between them
// could not be counted.
bool isRange(const std::vector<QVariant> &values)
{
    if (values.size() != 2 || values[0].typeId() != QMetaType::LongLong
        || values[1].typeId() != QMetaType::LongLong)
        return false;
    const qint64 first = values[0].toLongLong();
    const qint64 last = values[1].toLongLong();
    // The sum is formed only for a negative first, where it cannot overflow. The strict comparison
    // leaves room for the + 1 in rowCount(): from -5 the last rowid may be at most max - 6, which
    // makes max rows.
    return first <= last && (first >= 0 || last < first + std::numeric_limits<qint64>::max());
}

void addField(QCryptographicHash &hash, const QByteArray &field)
{
    // The length goes in ahead of the bytes so that neighbouring fields cannot run together: "ab",
    // "c" and "a", "bc" hash differently.
    const qint64 size = field.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof size));
    hash.addData(field);
}

} // namespace

StoredBlock encodeBlock(std::int64_t part, std::int64_t position, const TableRows &rows)
{
    StoredBlock stored;
    stored.part = part;
    stored.position = position;
    stored.table = rows.table;
    stored.kind = kindName(rows.kind);
    stored.columns = namesJson(rows.columns);
    stored.keyColumns = namesJson(rows.keyColumns);
    stored.codeColumn = rows.codeColumn;
    stored.emptied = rows.emptiedCode;
    if (!rows.generated.isEmpty())
        stored.generated = namesJson(rows.generated);
    // Not the length of the cells array for AddedRowids: that array has one item per range, while
    // this counts the rowids they span.
    stored.rowCount = rows.rowCount();
    const RowDigest digest(rows.columns, rows.generated);
    const std::vector<int> keys = indexesOf(rows.columns, rows.keyColumns);
    QCborStreamWriter cells(&stored.cells);
    cells.startArray(quint64(rows.rows.size()));
    switch (rows.kind) {
    case TableRows::Kind::Deleted:
        for (const auto &row : rows.rows)
            writeRow(cells, row);
        stored.digests = digest.ofRows(rows.rows);
        break;
    case TableRows::Kind::Moved: {
        const int code = indexOf(rows.columns, rows.codeColumn);
        for (size_t r = 0; r < rows.rows.size(); ++r) {
            // A moved row keeps its key as it reads after the move, then the old code, then the
            // new one. With key columns Term and Code, a row of term 3 moved from code 17 to 42 is
            // stored as [3, 42, 17, 42]. The new code replaces the old within the key because the
            // row can no longer be found by the old one.
            std::vector<QVariant> kept = picked(rows.rows[r], keys);
            const QVariant to = QVariant::fromValue<qint64>(rows.movedTo.at(r));
            for (size_t k = 0; k < keys.size(); ++k) {
                if (keys[k] == code)
                    kept[k] = to;
            }
            kept.push_back(rows.rows[r].at(size_t(code)));
            kept.push_back(to);
            writeRow(cells, kept);
        }
        // Each row's digest is of the row as the move left it.
        stored.digests = digest.ofRows(rows.rows, code, rows.movedTo);
        break;
    }
    case TableRows::Kind::Overwritten:
        for (const auto &row : rows.rows)
            writeRow(cells, row);
        // Cells and digests describe different states here: the cells hold the old row, the
        // digests the row as the change left it, of which nothing else is kept.
        stored.digests = digest.ofRows(rows.written);
        break;
    case TableRows::Kind::Added:
        // Only the key is stored for an added row; its other columns survive only in the digest.
        for (const auto &row : rows.rows)
            writeRow(cells, picked(row, keys));
        stored.digests = digest.ofRows(rows.rows);
        break;
    case TableRows::Kind::AddedRowids:
        for (const auto &range : rows.rows)
            writeRow(cells, range);
        // Whoever filled the block has already hashed these rows, as the cells here are rowids
        // with no column values to digest.
        stored.digests = rows.rowHashes;
        break;
    }
    cells.endArray();
    // Taken last, since it covers every field set above, cells and digests included.
    stored.digest = blockDigest(stored);
    return stored;
}

// Covers every field but digest itself, in a fixed order that belongs to the stored format. Part
// and position are included, so a block copied to another place in the journal no longer matches.
// The SHA-256 result is cut to its first 16 bytes.
QByteArray blockDigest(const StoredBlock &stored)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addField(hash, QByteArray::number(stored.part));
    addField(hash, QByteArray::number(stored.position));
    addField(hash, stored.table.toUtf8());
    addField(hash, stored.kind.toUtf8());
    addField(hash, stored.columns.toUtf8());
    addField(hash, stored.keyColumns.toUtf8());
    addField(hash, stored.codeColumn.toUtf8());
    addField(hash, QByteArray::number(stored.emptied ? 1 : 0));
    // Skipped when empty, so a block without generated columns hashes as it would if the field did
    // not exist.
    if (!stored.generated.isEmpty())
        addField(hash, stored.generated.toUtf8());
    addField(hash, QByteArray::number(stored.rowCount));
    addField(hash, stored.cells);
    addField(hash, stored.digests);
    return hash.result().left(blockDigestSize);
}

// Depends on the order and number of the blocks as well as their contents, so a dropped, repeated
// or swapped block changes it.
QByteArray partDigest(const std::vector<QByteArray> &blockDigests)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray &digest : blockDigests)
        addField(hash, digest);
    return hash.result().left(blockDigestSize);
}

std::vector<StoredBlock> encodeBlocks(std::int64_t part, const std::vector<TableRows> &blocks)
{
    std::vector<const TableRows *> kept;
    size_t rowCount = 0;
    for (const TableRows &block : blocks) {
        // Left out before positions are given, so these have no gaps: blocks of 10, 0 and 5 rows
        // become positions 1 and 2.
        if (block.rows.empty())
            continue;
        kept.push_back(&block);
        rowCount += block.rows.size();
    }
    // Sized in full beforehand: each thread assigns only to the elements of its own run, so no
    // lock is needed and the order is that of the input.
    std::vector<StoredBlock> stored(kept.size());
    const auto encode = [&](size_t from, size_t to) {
        for (size_t b = from; b < to; ++b)
            stored[b] = encodeBlock(part, std::int64_t(b + 1), *kept[b]);
    };
    // hardware_concurrency() may return 0, hence the max. The row count limits the threads too:
    // 10000 rows give 10000 / 4096 = 2 at most, and fewer than 8192 rows stay on the calling
    // thread.
    const unsigned threads = std::min<unsigned>({ std::max(1u, std::thread::hardware_concurrency()),
        mostThreads, unsigned(rowCount / rowsPerThread) });
    if (threads <= 1 || kept.size() < 2) {
        encode(0, kept.size());
        return stored;
    }
    // Side by side, each thread a run of blocks of about as many rows as
    // the others': the row digests cost most.
    std::vector<size_t> starts { 0 };
    size_t counted = 0;
    // A share ends once the rows counted reach its part of the total. Blocks of 5000, 2000, 2000
    // and 3288 rows on three threads: 5000 passes a third of 12288 and 9000 passes two thirds, so
    // starts becomes 0, 1, 3 and, with the end added, 4. A block is never split, so shares can be
    // uneven or even empty.
    for (size_t b = 0; b < kept.size() && starts.size() < threads; ++b) {
        counted += kept[b]->rows.size();
        if (counted * threads >= rowCount * starts.size())
            starts.push_back(b + 1);
    }
    starts.push_back(kept.size());
    std::vector<std::exception_ptr> failed(starts.size() - 1);
    const auto run = [&](size_t t) {
        try {
            encode(starts[t], starts[t + 1]);
        } catch (...) {
            // An exception leaving a std::thread would end the program, so it is kept in this
            // share's own slot and thrown again on the calling thread.
            failed[t] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t + 1 < starts.size(); ++t) {
        try {
            workers.emplace_back(run, t);
        } catch (const std::system_error &) {
            run(t); // no thread to be had: this one does that share too
        }
    }
    // The calling thread takes the first share itself, which is why the workers start at 1.
    run(0);
    // All must be joined before failed and stored are read, and before these locals, which the
    // workers use by reference, go away.
    for (std::thread &worker : workers)
        worker.join();
    for (const std::exception_ptr &failure : failed) {
        if (failure)
            std::rethrow_exception(failure);
    }
    return stored;
}

JournalBlock decodeBlock(const StoredBlock &stored)
{
    // A journal of an earlier sabt has no block digests, and no digests of
    // deleted rows; the rest is checked all the same.
    const bool sealed = !stored.digest.isEmpty();
    if (sealed && stored.digest != blockDigest(stored))
        damaged(QStringLiteral("چكيده قطعه با محتواي آن نمي‌خواند"));
    JournalBlock block;
    block.part = stored.part;
    block.table = stored.table;
    if (block.table.isEmpty())
        damaged(QStringLiteral("نام جدول خالي است"));
    bool known = false;
    for (auto kind : { TableRows::Kind::Deleted, TableRows::Kind::Moved, TableRows::Kind::Overwritten,
             TableRows::Kind::Added, TableRows::Kind::AddedRowids }) {
        if (kindName(kind) == stored.kind) {
            block.kind = kind;
            known = true;
        }
    }
    if (!known)
        damaged(QStringLiteral("نوع قطعه «%1» شناخته نيست").arg(stored.kind));
    block.columns = namesOf(stored.columns, QStringLiteral("نام ستون‌ها خوانده نشد"));
    block.keyColumns
        = namesOf(stored.keyColumns, QStringLiteral("نام ستون‌هاي كليد خوانده نشد"));
    block.codeColumn = stored.codeColumn;
    block.emptiedCode = stored.emptied;
    if (!stored.generated.isEmpty())
        block.generated = namesOf(stored.generated,
            QStringLiteral("نام ستون‌هاي ساخته سرور خوانده نشد"));
    for (int key : indexesOf(block.columns, block.keyColumns)) {
        if (key < 0)
            damaged(QStringLiteral("ستون كليد در ميان ستون‌ها نيست"));
    }

    QCborParserError error;
    const QCborValue cells = QCborValue::fromCbor(stored.cells, &error);
    if (error.error != QCborError::NoError || !cells.isArray())
        damaged(QStringLiteral("رديف‌ها خوانده نشد"));
    // Cells expected in each row: all columns for Deleted and Overwritten, the key for Added, the
    // key and two codes for Moved, first and last for AddedRowids. With a two-column key, Moved
    // has 4 and Added 2.
    size_t width = size_t(block.columns.size());
    if (block.kind == TableRows::Kind::Moved) {
        if (indexOf(block.columns, block.codeColumn) < 0)
            damaged(QStringLiteral("ستون كد در ميان ستون‌ها نيست"));
        width = size_t(block.keyColumns.size()) + 2;
    } else if (block.kind == TableRows::Kind::Added) {
        width = size_t(block.keyColumns.size());
    } else if (block.kind == TableRows::Kind::AddedRowids) {
        width = 2;
    }
    const QCborArray rows = cells.toArray();
    block.rows.reserve(size_t(rows.size()));
    for (const QCborValue &row : rows) {
        if (!row.isArray() || size_t(row.toArray().size()) != width)
            damaged(QStringLiteral("رديفي به اندازه ستون‌هايش نيست"));
        std::vector<QVariant> values;
        values.reserve(width);
        for (const QCborValue &cell : row.toArray())
            values.push_back(variantOf(cell));
        // The old code may be of any type but not null; the new one must be an integer, as
        // encodeBlock() writes it.
        if (block.kind == TableRows::Kind::Moved
            && (!values[width - 2].isValid() || values[width - 1].typeId() != QMetaType::LongLong))
            damaged(QStringLiteral(
                "كد دانش‌آموز رديفي جابه‌جاشده خوانده نشد"));
        if (block.kind == TableRows::Kind::AddedRowids && !isRange(values))
            damaged(QStringLiteral("بازه‌اي از شماره رديف‌ها خوانده نشد"));
        block.rows.push_back(std::move(values));
    }
    if (block.kind == TableRows::Kind::AddedRowids) {
        // A temporary block lets rowCount() add up the ranges: {1, 3} and {8, 9} are two rows of
        // cells but must match a stored count of 5.
        TableRows ranges;
        ranges.kind = block.kind;
        ranges.rows = block.rows;
        if (ranges.rowCount() != stored.rowCount)
            damaged(QStringLiteral("شمار رديف‌ها %1 است، نه %2")
                        .arg(ranges.rowCount())
                        .arg(stored.rowCount));
    } else if (std::int64_t(block.rows.size()) != stored.rowCount)
        damaged(QStringLiteral("شمار رديف‌ها %1 است، نه %2")
                    .arg(block.rows.size())
                    .arg(stored.rowCount));
    if (stored.digests.size() % rowDigestSize != 0)
        damaged(QStringLiteral("چكيده رديف‌ها خوانده نشد"));
    for (qsizetype at = 0; at < stored.digests.size(); at += rowDigestSize)
        block.digests.push_back(stored.digests.mid(at, rowDigestSize));
    const bool digestsPerRow = sealed || block.kind != TableRows::Kind::Deleted;
    if (digestsPerRow && std::int64_t(block.digests.size()) != stored.rowCount)
        damaged(
            QStringLiteral("شمار چكيده‌ها با شمار رديف‌ها نمي‌خواند"));
    // Deleted is the one kind whose cells hold the very row that was digested, so only here can
    // the digests be worked out again. The other kinds have their digests counted, not recomputed.
    if (sealed && block.kind == TableRows::Kind::Deleted) {
        const RowDigest digest(block.columns, block.generated);
        for (size_t r = 0; r < block.rows.size(); ++r) {
            if (digest(block.rows[r]) != block.digests[r])
                damaged(
                    QStringLiteral("رديفي پاك‌شده با چكيده‌اش نمي‌خواند"));
        }
    }
    return block;
}

} // namespace sabt
