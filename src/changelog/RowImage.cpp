/*
 * Records what a change did to single rows by reading each one before and after the write.
 * before() stores the key and the old row, after() reads the same key again and compares, and
 * take() hands over the blocks gathered. Each write needs its own before(): after() clears the old
 * row, so a second after() alone would report the row as added.
 */
#include "RowImage.h"

#include "RowsBefore.h"
#include "db/Connection.h"
#include "schooldb/Dialect.h"

#include <utility>

namespace sabt {

RowImage::RowImage(db::Connection &db, const Dialect &dialect, const QString &table, const QString &name,
    const QStringList &keyColumns)
    : m_name(name)
    , m_keyColumns(keyColumns)
{
    QStringList condition;
    for (const QString &key : keyColumns)
        condition << dialect.quote(key) + QStringLiteral(" = ?");
    const QString where = QStringLiteral(" WHERE ") + condition.join(QStringLiteral(" AND "));
    m_lockedRead = db.prepare(QStringLiteral("SELECT * FROM ") + table + dialect.lockedRead() + where);
    m_read = db.prepare(QStringLiteral("SELECT * FROM ") + table + where);
}

RowImage::~RowImage() = default;

std::vector<std::vector<QVariant>> RowImage::read(db::Statement &query)
{
    query.reset();
    // Parameters count from 1, in the order of the key columns given to the constructor.
    for (size_t i = 0; i < m_key.size(); ++i)
        query.bindValue(int(i) + 1, m_key[i]);
    TableRows rows;
    readRows(query, rows);
    query.reset();
    // The names are known even when the first read finds no row, since readRows() takes them from
    // the result itself.
    if (m_columns.isEmpty())
        m_columns = rows.columns;
    return std::move(rows.rows);
}

const std::vector<std::vector<QVariant>> &RowImage::before(const std::vector<QVariant> &key)
{
    m_key = key;
    m_before = read(*m_lockedRead);
    return m_before;
}

void RowImage::after()
{
    std::vector<std::vector<QVariant>> after = read(*m_read);
    // No row means it is gone, and nothing is recorded.
    if (after.size() != 1)
        return;
    if (m_before.empty()) {
        TableRows added(m_name, m_columns, { std::move(after.front()) }, TableRows::Kind::Added);
        added.keyColumns = m_keyColumns;
        addRows(m_rows, std::move(added));
    } else if (m_before.front() != after.front()) {
        TableRows overwritten(
            m_name, m_columns, { std::move(m_before.front()) }, TableRows::Kind::Overwritten);
        overwritten.keyColumns = m_keyColumns;
        // rows holds the old values, and written the new ones.
        overwritten.written.push_back(std::move(after.front()));
        addRows(m_rows, std::move(overwritten));
    }
    m_before.clear();
}

std::vector<TableRows> RowImage::take()
{
    return std::exchange(m_rows, {});
}

} // namespace sabt
