#include "ChangeReversal.h"

#include "changelog/ChangeGate.h"
#include "changelog/RowImage.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Connection.h"
#include "db/Statement.h"

#include <algorithm>
#include <map>
#include <optional>

namespace sabt {

namespace {

using Row = std::vector<QVariant>;

int indexOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The values of names, taken from a row of those columns.
Row pick(const QStringList &columns, const Row &row, const QStringList &names)
{
    Row values;
    values.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const int i = indexOf(columns, name);
        values.push_back(i < 0 ? QVariant() : row.at(size_t(i)));
    }
    return values;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString valueText(const QVariant &value)
{
    if (isNull(value))
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    return value.toString();
}

// "col = value، col = value", for a refusal.
QString keyText(const QStringList &columns, const Row &values)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 = %2").arg(columns[i], valueText(values.at(size_t(i))));
    return parts.join(QStringLiteral("، "));
}

// What finds the rows of those values: "a = ? AND b IS NULL"; the values
// that are not null go to binds, in order.
QString condition(const Dialect &dialect, const QStringList &columns, const Row &values, Row &binds)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant &value = values.at(size_t(i));
        if (isNull(value)) {
            parts << dialect.quote(columns[i]) + QStringLiteral(" IS NULL");
        } else {
            parts << dialect.quote(columns[i]) + QStringLiteral(" = ?");
            binds.push_back(value);
        }
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

void bindValues(db::Statement &statement, const Row &values, int first = 1)
{
    for (size_t i = 0; i < values.size(); ++i)
        statement.bindValue(first + int(i), values[i]);
}

// A key's values as one text that is the same whether a number was read as
// a number or as its text: what groups rows by key.
QByteArray keyOf(const Row &key)
{
    QByteArray text;
    for (const QVariant &value : key) {
        if (isNull(value))
            text += '\1';
        else if (value.typeId() == QMetaType::QByteArray)
            text += '\2' + value.toByteArray().toHex();
        else if (value.typeId() == QMetaType::Double)
            text += '\3' + QByteArray::number(value.toDouble(), 'g', 17);
        else
            text += '\3' + value.toString().toUtf8();
        text += '\0';
    }
    return text;
}

// A table's rows grouped by their key, in the order each key first comes.
struct KeyGroups {
    std::vector<Row> keys;
    std::vector<std::vector<QByteArray>> digests;
    std::vector<std::vector<size_t>> rows;
    std::map<QByteArray, size_t> index;

    void add(const Row &key, const QByteArray &digest, size_t row)
    {
        const auto [at, added] = index.emplace(keyOf(key), keys.size());
        if (added) {
            keys.push_back(key);
            digests.emplace_back();
            rows.emplace_back();
        }
        digests[at->second].push_back(digest);
        rows[at->second].push_back(row);
    }

    const std::vector<QByteArray> *find(const Row &key) const
    {
        const auto at = index.find(keyOf(key));
        return at == index.end() ? nullptr : &digests[at->second];
    }
};

bool sameDigests(std::vector<QByteArray> a, std::vector<QByteArray> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// SQL Server takes a value for an identity column only while the session
// allows it, for one table at a time; the setting outlives a rollback, so it
// is taken back however the block ends.
class IdentityInsert {
public:
    IdentityInsert(SchoolConnection &connection, const QString &table, bool on)
        : m_connection(on ? &connection : nullptr)
        , m_table(table)
    {
        if (m_connection)
            m_connection->db().execute(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(m_table));
    }
    ~IdentityInsert()
    {
        if (!m_connection)
            return;
        try {
            m_connection->db().execute(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(m_table));
        } catch (...) {
            // A closed session takes the setting with it.
        }
    }
    IdentityInsert(const IdentityInsert &) = delete;
    IdentityInsert &operator=(const IdentityInsert &) = delete;

private:
    SchoolConnection *m_connection;
    QString m_table;
};

class Reversal {
public:
    Reversal(SchoolConnection &connection, ChangeRecord &record)
        : m_connection(connection)
        , m_dialect(connection.dialect())
        , m_catalog(TableCatalog::read(connection))
        , m_record(record)
    {
        m_catalog.readIdentities(connection);
    }

    void reverse(const JournalBlock &block)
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
        }
    }

private:
    const TableCatalog::Table &tableOf(const QString &name) const
    {
        const TableCatalog::Table *table = m_catalog.find(name);
        if (!table)
            throw Error(QStringLiteral("جدول «%1» كه اين تغيير در آن نوشت ديگر در پايگاه داده نيست؛ چيزي "
                                       "تغيير نكرد.")
                            .arg(name));
        return *table;
    }

    // The catalog's spelling of each name, which the table must still have.
    static QStringList columnsOf(const TableCatalog::Table &table, const QStringList &names)
    {
        QStringList columns;
        for (const QString &name : names) {
            const QString column = TableCatalog::column(table, name);
            if (column.isEmpty())
                throw Error(QStringLiteral("جدول «%1» ديگر ستون «%2» را ندارد؛ چيزي تغيير نكرد.")
                                .arg(table.name, name));
            columns << column;
        }
        return columns;
    }

    QString qualified(const TableCatalog::Table &table) const
    {
        return QStringLiteral("dbo.") + m_dialect.quote(table.name);
    }

    // Every row of the table that the condition finds, held to the end of
    // the transaction.
    TableRows select(const TableCatalog::Table &table, const QString &where, const Row &binds)
    {
        auto query = m_connection.prepare(QStringLiteral("SELECT * FROM %1%2 WHERE %3")
                                              .arg(qualified(table), m_dialect.lockedRead(), where));
        bindValues(*query, binds);
        TableRows rows(table.name);
        readRows(*query, rows);
        return rows;
    }

    static QString codeOf(const TableCatalog::Table &table, const QStringList &columns, const Row &row)
    {
        if (table.codeColumn.isEmpty() || indexOf(columns, table.codeColumn) < 0)
            return QString();
        return valueText(row.at(size_t(indexOf(columns, table.codeColumn))));
    }

    [[noreturn]] static void refuse(
        bool added, const TableCatalog::Table &table, const QString &code, const QString &key)
    {
        QString where = QStringLiteral("جدول «%1»").arg(table.name);
        if (!code.isEmpty())
            where += QStringLiteral("، كد دانش‌آموز %1").arg(code);
        if (!key.isEmpty())
            where += QStringLiteral("، كليد %1").arg(key);
        throw UndoRefused(
            QStringLiteral("برگرداندن انجام نشد: رديفي در %1 پس از اين تغيير %2. چيزي تغيير نكرد.")
                .arg(where,
                    added ? QStringLiteral("افزوده شده است") : QStringLiteral("ويرايش يا پاك شده است")));
    }

    static void expectRows(std::int64_t done, std::int64_t expected, const TableCatalog::Table &table)
    {
        if (done != expected)
            throw Error(QStringLiteral("در جدول «%1» به جاي %2 رديف %3 رديف نوشته شد؛ چيزي تغيير نكرد.")
                            .arg(table.name)
                            .arg(expected)
                            .arg(done));
    }

    // Rows the change deleted: inserted again, unless a row of the same key
    // stands there now.
    void insertAgain(const TableCatalog::Table &table, const JournalBlock &block)
    {
        const QStringList columns = columnsOf(table, block.columns);
        const bool keyed = !table.keyColumns.isEmpty()
            && std::all_of(table.keyColumns.begin(), table.keyColumns.end(),
                [&columns](const QString &key) { return indexOf(columns, key) >= 0; });
        QStringList names;
        QStringList marks;
        for (const QString &column : columns) {
            names << m_dialect.quote(column);
            marks << QStringLiteral("?");
        }
        const IdentityInsert identity(m_connection, qualified(table), table.hasIdentity);
        auto insert = m_connection.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(qualified(table), names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
        std::optional<RowImage> image;
        if (keyed)
            image.emplace(m_connection.db(), m_dialect, qualified(table), table.name, table.keyColumns);
        TableRows added(table.name, columns, {}, TableRows::Kind::Added);
        added.keyColumns = columns;
        for (auto row = block.rows.rbegin(); row != block.rows.rend(); ++row) {
            if (image) {
                const Row key = pick(columns, *row, table.keyColumns);
                if (!image->before(key).empty())
                    refuse(true, table, codeOf(table, columns, *row), keyText(table.keyColumns, key));
            }
            insert->reset();
            bindValues(*insert, *row);
            expectRows(insert->exec(), 1, table);
            if (image)
                image->after();
            else
                added.rows.push_back(*row);
        }
        if (image) {
            for (TableRows &rows : image->take())
                addRows(m_record.before, std::move(rows));
        }
        addRows(m_record.before, std::move(added));
        addCounts(m_record.tables, { table.name, 0, 0, std::int64_t(block.rows.size()) });
    }

    // Rows the change gave another student code: moved back, a pair of codes
    // at a time, the last pair first. The new code must have every moved row
    // as the change left it; the old code no row of a moved row's key, and
    // none at all when the change left it none.
    void moveBack(const TableCatalog::Table &table, const JournalBlock &block)
    {
        const RowDigest digest(block.columns);
        const QString code = columnsOf(table, { block.codeColumn }).front();
        const QStringList keys = columnsOf(table, block.keyColumns);
        const size_t from = size_t(keys.size());
        const size_t to = from + 1;
        const auto pairOf
            = [&](size_t r) { return std::make_pair(block.rows[r].at(from), block.rows[r].at(to)); };
        std::vector<std::pair<size_t, size_t>> runs; // [first, end) of rows with one pair of codes
        for (size_t r = 0; r < block.rows.size(); ++r) {
            if (runs.empty() || pairOf(runs.back().first) != pairOf(r))
                runs.push_back({ r, r });
            runs.back().second = r + 1;
        }
        auto read
            = m_connection.prepare(QStringLiteral("SELECT * FROM %1%2 WHERE %3 IN (?, ?)")
                                       .arg(qualified(table), m_dialect.lockedRead(), m_dialect.quote(code)));
        auto moveAll = m_connection.prepare(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(qualified(table), m_dialect.quote(code)));
        // What the undo moves, by whether it leaves the code it moves from
        // without a row.
        TableRows moved[2];
        for (bool emptied : { false, true }) {
            moved[emptied] = TableRows(table.name, {}, {}, TableRows::Kind::Moved);
            moved[emptied].codeColumn = code;
            moved[emptied].keyColumns = keys;
            moved[emptied].emptiedCode = emptied;
        }
        std::int64_t count = 0;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const auto [oldCode, newCode] = pairOf(run->first);
            KeyGroups expected;
            for (size_t r = run->first; r < run->second; ++r) {
                const Row key(block.rows[r].begin(), block.rows[r].begin() + std::ptrdiff_t(from));
                expected.add(key, block.digests.at(r), r);
            }
            read->reset();
            bindValues(*read, { oldCode, newCode });
            TableRows now(table.name);
            readRows(*read, now);
            const int codeAt = indexOf(now.columns, code);
            std::vector<Row> atNew;
            for (Row &row : now.rows) {
                if (valueText(row.at(size_t(codeAt))) != valueText(oldCode)) {
                    atNew.push_back(std::move(row));
                    continue;
                }
                const Row key = pick(now.columns, row, keys);
                if (block.emptiedCode || expected.find(key))
                    refuse(true, table, valueText(oldCode), keyText(keys, key));
            }
            KeyGroups found;
            for (size_t r = 0; r < atNew.size(); ++r)
                found.add(
                    pick(now.columns, atNew[r], keys), digest(pick(now.columns, atNew[r], block.columns)), r);
            for (size_t k = 0; k < expected.keys.size(); ++k) {
                const std::vector<QByteArray> *there = found.find(expected.keys[k]);
                if (!there || !sameDigests(*there, expected.digests[k]))
                    refuse(there && there->size() > expected.digests[k].size(), table, valueText(newCode),
                        keyText(keys, expected.keys[k]));
            }
            const auto runRows = std::int64_t(run->second - run->first);
            const bool emptied = size_t(runRows) == atNew.size();
            if (emptied) {
                moveAll->reset();
                bindValues(*moveAll, { oldCode, newCode });
                expectRows(moveAll->exec(), runRows, table);
            } else {
                for (size_t k = 0; k < expected.keys.size(); ++k) {
                    Row binds { oldCode, newCode };
                    const QString where = condition(m_dialect, keys, expected.keys[k], binds);
                    auto move
                        = m_connection.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND %3")
                                                   .arg(qualified(table), m_dialect.quote(code), where));
                    bindValues(*move, binds);
                    expectRows(move->exec(), std::int64_t(expected.digests[k].size()), table);
                }
            }
            TableRows &into = moved[emptied];
            if (into.columns.isEmpty())
                into.columns = now.columns;
            for (size_t k = 0; k < expected.keys.size(); ++k) {
                for (size_t r : found.rows[found.index.at(keyOf(expected.keys[k]))]) {
                    into.rows.push_back(atNew[r]);
                    into.movedTo.push_back(oldCode.toLongLong());
                }
            }
            count += runRows;
        }
        for (TableRows &rows : moved)
            addRows(m_record.before, std::move(rows));
        addCounts(m_record.tables, { table.name, 0, count, 0 });
    }

    // Rows the change overwrote: their old values written back, each row
    // found by its key and as the change left it.
    void writeBack(const TableCatalog::Table &table, const JournalBlock &block)
    {
        const RowDigest digest(block.columns);
        const QStringList columns = columnsOf(table, block.columns);
        const QStringList keys = columnsOf(table, block.keyColumns);
        QStringList set;
        QStringList written;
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
        for (size_t r = block.rows.size(); r-- > 0;) {
            const Row &old = block.rows[r];
            const Row key = pick(columns, old, keys);
            const std::vector<Row> &now = image.before(key);
            if (now.size() != 1
                || digest(pick(image.columns(), now.front(), block.columns)) != block.digests.at(r))
                refuse(false, table, codeOf(table, columns, old), keyText(keys, key));
            update->reset();
            bindValues(*update, pick(columns, old, written));
            bindValues(*update, key, int(written.size()) + 1);
            expectRows(update->exec(), 1, table);
            image.after();
        }
        for (TableRows &rows : image.take())
            addRows(m_record.before, std::move(rows));
        addCounts(m_record.tables, { table.name, 0, 0, std::int64_t(block.rows.size()) });
    }

    // Rows the change added: deleted, each key's rows exactly as the change
    // left them.
    void removeAdded(const TableCatalog::Table &table, const JournalBlock &block)
    {
        const RowDigest digest(block.columns);
        const QStringList keys = columnsOf(table, block.keyColumns);
        KeyGroups expected;
        for (size_t r = 0; r < block.rows.size(); ++r)
            expected.add(block.rows[r], block.digests.at(r), r);
        TableRows deleted(table.name);
        for (size_t k = expected.keys.size(); k-- > 0;) {
            const Row &key = expected.keys[k];
            Row binds;
            const QString where = condition(m_dialect, keys, key, binds);
            TableRows now = select(table, where, binds);
            std::vector<QByteArray> digests;
            for (const Row &row : now.rows)
                digests.push_back(digest(pick(now.columns, row, block.columns)));
            if (!sameDigests(digests, expected.digests[k])) {
                const QString code = now.rows.empty() ? codeOf(table, keys, key)
                                                      : codeOf(table, now.columns, now.rows.front());
                refuse(digests.size() > expected.digests[k].size(), table, code, keyText(keys, key));
            }
            auto remove = m_connection.prepare(
                QStringLiteral("DELETE FROM %1 WHERE %2").arg(qualified(table), where));
            bindValues(*remove, binds);
            expectRows(remove->exec(), std::int64_t(now.rows.size()), table);
            if (deleted.columns.isEmpty())
                deleted.columns = now.columns;
            for (Row &row : now.rows)
                deleted.rows.push_back(std::move(row));
        }
        addRows(m_record.before, std::move(deleted));
        addCounts(m_record.tables, { table.name, std::int64_t(block.rows.size()), 0, 0 });
    }

    SchoolConnection &m_connection;
    const Dialect &m_dialect;
    TableCatalog m_catalog;
    ChangeRecord &m_record;
};

} // namespace

ChangeRecord reverseBlocks(
    SchoolConnection &connection, const std::vector<JournalBlock> &blocks, ChangeGate &gate, bool preview)
{
    ChangeRecord record;
    // Every write is checked by the rows it counts, which a session left
    // with NOCOUNT on (the merge's batch sets it) would not report.
    if (connection.dialect().isSqlServer())
        connection.db().execute(QStringLiteral("SET NOCOUNT OFF"));
    db::Transaction transaction(connection.db());
    {
        Reversal reversal(connection, record);
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
            reversal.reverse(*block);
    }
    if (!preview)
        gate.commit(transaction, record.before);
    return record;
}

} // namespace sabt
