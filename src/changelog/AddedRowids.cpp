#include "AddedRowids.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/RowHash.h"
#include "db/SqliteRowHashes.h"
#include "db/Statement.h"
#include "schooldb/Dialect.h"

#include <QtEndian>
#include <algorithm>
#include <limits>
#include <utility>

namespace sabt {

namespace {

const Dialect sqlite(Dialect::Kind::Sqlite);
const QString keptRowids = QStringLiteral("temp.sabt_rowids_before");

QString qualified(const QString &name)
{
    return QStringLiteral("dbo.") + sqlite.quote(name);
}

// Every rowid with its hash, by rowid.
using Hashed = std::vector<std::pair<std::int64_t, std::uint64_t>>;

Hashed hashedInside(db::Connection &db, const QString &function, const QString &from, const QString &rowid,
    const QStringList &columns, const std::optional<std::int64_t> &above)
{
    QString values = rowid;
    for (const QString &column : columns)
        values += QStringLiteral(", ") + sqlite.quote(column);
    auto query = db.prepare(QStringLiteral("SELECT %1(%2) AS hashes %3").arg(function, values, from));
    if (above)
        query->bindAll(*above);
    Hashed rows;
    if (!query->next())
        return rows;
    const QByteArray bytes = query->bytes(0);
    rows.reserve(size_t(bytes.size() / 16));
    for (qsizetype at = 0; at + 16 <= bytes.size(); at += 16)
        rows.emplace_back(qFromLittleEndian<qint64>(bytes.constData() + at),
            qFromLittleEndian<quint64>(bytes.constData() + at + 8));
    return rows;
}

Hashed hashedOutside(db::Connection &db, const QString &from, const QString &rowid,
    const QStringList &columns, const std::optional<std::int64_t> &above)
{
    QString values = rowid;
    for (const QString &column : columns)
        values += QStringLiteral(", ") + sqlite.quote(column);
    auto query = db.prepare(QStringLiteral("SELECT %1 %2 ORDER BY 1").arg(values, from));
    if (above)
        query->bindAll(*above);
    Hashed rows;
    while (query->next()) {
        db::RowHash hash;
        for (int i = 0; i < columns.size(); ++i)
            hash.add(query->value(i + 1));
        rows.emplace_back(query->int64(0), hash.value());
    }
    return rows;
}

} // namespace

QString rowidName(const QStringList &columns)
{
    for (const QString &name :
        { QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid") }) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

QString rowidRange(const QString &rowid)
{
    return rowid + QStringLiteral(" BETWEEN ? AND ?");
}

AddedRowids::AddedRowids(db::Connection &db, QString name)
    : m_db(&db)
    , m_name(std::move(name))
{ }

std::optional<AddedRowids> AddedRowids::before(db::Connection &db, const QString &name)
{
    AddedRowids table(db, name);
    auto list = db.prepare(QStringLiteral("SELECT wr FROM pragma_table_list(?) WHERE schema = 'dbo'"));
    list->bindAll(name);
    if (!list->next() || list->int64(0) != 0)
        return std::nullopt;
    list.reset();
    std::vector<std::pair<std::int64_t, QString>> key;
    QString keyType;
    auto columns = db.prepare(QStringLiteral("SELECT name, type, pk, dflt_value IS NULL AND hidden = 0 AS "
                                             "plain FROM pragma_table_xinfo(?, 'dbo')"));
    columns->bindAll(name);
    while (columns->next()) {
        table.m_columns << columns->text(0);
        table.m_types << columns->text(1);
        table.m_allPlain = table.m_allPlain && columns->int64(3) != 0;
        if (columns->int64(2) > 0) {
            key.emplace_back(columns->int64(2), columns->text(0));
            keyType = columns->text(1);
        }
    }
    columns.reset();
    std::sort(key.begin(), key.end());
    for (const auto &[position, column] : key)
        table.m_keyColumns << column;
    table.m_rowid = rowidName(table.m_columns);
    if (table.m_columns.isEmpty() || table.m_rowid.isEmpty())
        return std::nullopt;
    // A rowid table whose one key column is declared INTEGER keys its rows
    // by their rowids: the insert gives them the key's values, anywhere
    // among the rowids there.
    table.m_keyIsRowid
        = key.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    auto greatest = db.prepare(
        QStringLiteral("SELECT max(%1) AS greatest FROM %2").arg(table.m_rowid, qualified(name)));
    if (greatest->next() && !greatest->isNull(0))
        table.m_greatest = greatest->int64(0);
    greatest.reset();
    if (table.m_keyIsRowid && table.m_greatest) {
        db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + keptRowids);
        db.execute(QStringLiteral("CREATE TABLE %1 (r INTEGER PRIMARY KEY)").arg(keptRowids));
        db.execute(QStringLiteral("INSERT INTO %1 SELECT %2 FROM %3")
                       .arg(keptRowids, table.m_rowid, qualified(name)));
        table.m_keptBefore = true;
    }
    return table;
}

bool AddedRowids::valueFailedCheck() const
{
    return m_fold && m_fold->uncheckedValue();
}

QStringList AddedRowids::hashedValues(const QStringList &columns, const QStringList &values,
    const std::vector<std::pair<QString, db::ValueCheck>> &checked)
{
    m_fold.reset();
    m_checksValues = false;
    if (!m_allPlain || values.isEmpty())
        return values;
    std::vector<db::Affinity> affinities;
    int rowidColumn = -1;
    QStringList all;
    int first = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        affinities.push_back(db::affinityOf(m_types[i]));
        if (m_keyIsRowid && m_columns[i] == m_keyColumns.front())
            rowidColumn = i;
        const qsizetype set = columns.indexOf(m_columns[i], Qt::CaseInsensitive);
        all << (set < 0 ? QStringLiteral("NULL") : values[set]);
        if (set == 0)
            first = i;
    }
    if (first < 0)
        return values;
    std::vector<db::ValueCheck> checks;
    QStringList checkedValues;
    for (const auto &[value, check] : checked) {
        checkedValues << value;
        checks.push_back(check);
    }
    auto fold
        = std::make_shared<db::RowHashFold>(*m_db, std::move(affinities), rowidColumn, std::move(checks));
    if (!fold->active())
        return values;
    m_fold = fold;
    m_checksValues = !checked.empty();
    QStringList hashed = values;
    hashed[0] = fold->call(first, all, checkedValues);
    return hashed;
}

// The rows the fold hashed, at the rowids they took: in order from the
// greatest rowid before, or at their rowid column's values.
std::optional<TableRows> AddedRowids::folded(std::int64_t inserted)
{
    std::vector<std::pair<std::int64_t, std::uint64_t>> rows = m_fold->rows();
    m_fold.reset();
    if (std::int64_t(rows.size()) != inserted)
        return std::nullopt;
    if (m_keyIsRowid) {
        // Every row at its key: as many rows as the insert wrote that were
        // not there before.
        QString where;
        if (m_keptBefore)
            where = QStringLiteral(" WHERE %1 NOT IN (SELECT r FROM %2)").arg(m_rowid, keptRowids);
        auto count
            = m_db->prepare(QStringLiteral("SELECT count(*) AS rows FROM ") + qualified(m_name) + where);
        if (!count->next() || count->int64(0) != inserted)
            return std::nullopt;
        std::sort(rows.begin(), rows.end());
        return ranges(rows);
    }
    // Each row one rowid above the greatest before it: the last at the
    // greatest rowid now.
    if (m_greatest && *m_greatest == std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    const std::int64_t first = m_greatest ? *m_greatest + 1 : 1;
    auto last
        = m_db->prepare(QStringLiteral("SELECT max(%1) AS last FROM %2").arg(m_rowid, qualified(m_name)));
    if (inserted > 0 && (!last->next() || last->int64(0) != first + inserted - 1))
        return std::nullopt;
    for (std::int64_t i = 0; i < inserted; ++i)
        rows[size_t(i)].first = first + i;
    return ranges(rows);
}

std::optional<TableRows> AddedRowids::after(std::int64_t inserted)
{
    if (m_fold && m_fold->complete()) {
        std::optional<TableRows> added = folded(inserted);
        if (m_keptBefore)
            m_db->execute(QStringLiteral("DROP TABLE ") + keptRowids);
        return added;
    }
    m_fold.reset();
    QString from = QStringLiteral("FROM ") + qualified(m_name);
    std::optional<std::int64_t> above;
    if (m_keptBefore)
        from += QStringLiteral(" WHERE %1 NOT IN (SELECT r FROM %2)").arg(m_rowid, keptRowids);
    else if (m_greatest) {
        from += QStringLiteral(" WHERE %1 > ?").arg(m_rowid);
        above = m_greatest;
    }
    const QString function = db::rowHashesFunction(*m_db);
    const Hashed rows = function.isEmpty() ? hashedOutside(*m_db, from, m_rowid, m_columns, above)
                                           : hashedInside(*m_db, function, from, m_rowid, m_columns, above);
    if (m_keptBefore)
        m_db->execute(QStringLiteral("DROP TABLE ") + keptRowids);
    if (std::int64_t(rows.size()) != inserted)
        return std::nullopt;
    return ranges(rows);
}

TableRows AddedRowids::ranges(const std::vector<std::pair<std::int64_t, std::uint64_t>> &rows) const
{
    TableRows added(m_name, m_columns, {}, TableRows::Kind::AddedRowids);
    added.keyColumns = m_keyColumns;
    added.rowHashes = QByteArray(qsizetype(rows.size()) * 8, Qt::Uninitialized);
    char *at = added.rowHashes.data();
    for (const auto &[rowid, hash] : rows) {
        qToLittleEndian(hash, at);
        at += 8;
        if (added.rows.empty() || rowid == std::numeric_limits<qint64>::min()
            || added.rows.back()[1].toLongLong() != rowid - 1)
            added.rows.push_back({ QVariant::fromValue<qint64>(rowid), QVariant::fromValue<qint64>(rowid) });
        else
            added.rows.back()[1] = QVariant::fromValue<qint64>(rowid);
    }
    return added;
}

} // namespace sabt
