#include "RowImage.h"

#include "RowsBefore.h"
#include "db/Connection.h"
#include "schooldb/Dialect.h"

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
    m_overwritten = TableRows(name, {}, {}, TableRows::Kind::Overwritten);
    m_overwritten.keyColumns = keyColumns;
    m_added = TableRows(name, {}, {}, TableRows::Kind::Added);
    m_added.keyColumns = keyColumns;
}

RowImage::~RowImage() = default;

std::vector<std::vector<QVariant>> RowImage::read(db::Statement &query)
{
    query.reset();
    for (size_t i = 0; i < m_key.size(); ++i)
        query.bindValue(int(i) + 1, m_key[i]);
    TableRows rows;
    readRows(query, rows);
    query.reset();
    if (m_overwritten.columns.isEmpty())
        m_overwritten.columns = m_added.columns = rows.columns;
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
    if (after.size() != 1)
        return;
    if (m_before.empty()) {
        m_added.rows.push_back(after.front());
    } else if (m_before.front() != after.front()) {
        m_overwritten.rows.push_back(std::move(m_before.front()));
        m_overwritten.written.push_back(std::move(after.front()));
    }
    m_before.clear();
}

std::vector<TableRows> RowImage::take()
{
    std::vector<TableRows> rows;
    for (TableRows *block : { &m_overwritten, &m_added }) {
        if (block->rows.empty())
            continue;
        rows.push_back(*block);
        block->rows.clear();
        block->written.clear();
    }
    return rows;
}

} // namespace sabt
