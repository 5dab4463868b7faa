#include "DemoRowWriter.h"

#include "db/Error.h"

#include <algorithm>

namespace sabt {

namespace {

// SQL Server takes at most 2100 parameters in a request. Batches far below
// that run fastest: measured on a SQL-Server-compatible server, batches of
// about 500 values wrote twice the rows per second of one row a statement,
// and those of 2000 values hardly more than one row a statement, as the
// server's work to compile a statement grows faster than its rows.
constexpr int sqlServerParameters = 500;
// SQL Server takes at most 1000 rows in one VALUES list.
constexpr int sqlServerRows = 1000;
// SQLite runs each statement in the same process: a batch saves only the
// per-statement work, and a few dozen rows already save most of it.
constexpr int sqliteParameters = 1000;
constexpr int sqliteRows = 64;

} // namespace

DemoRowWriter::DemoRowWriter(const DemoDatabase &database, const QString &table, const QStringList &columns)
    : m_connection(database.connection)
    , m_table(table)
    , m_columns(static_cast<int>(columns.size()))
    , m_batchRows(batchRows(database.dialect, static_cast<int>(columns.size())))
{
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        names.append(database.dialect.quote(column));
        marks.append(QStringLiteral("?"));
    }
    m_insert = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                   .arg(database.dialect.quote(table), names.join(QLatin1Char(',')));
    m_row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    m_values.reserve(static_cast<size_t>(m_batchRows) * static_cast<size_t>(m_columns));
}

int DemoRowWriter::batchRows(const Dialect &dialect, int columns)
{
    const int parameters = dialect.isSqlServer() ? sqlServerParameters : sqliteParameters;
    const int rows = dialect.isSqlServer() ? sqlServerRows : sqliteRows;
    return std::clamp(parameters / std::max(columns, 1), 1, rows);
}

std::int64_t DemoRowWriter::finish()
{
    if (m_held > 0)
        flush();
    return m_rows;
}

void DemoRowWriter::hold(double value)
{
    m_values.emplace_back(QString::number(value, 'f', 2));
}

std::unique_ptr<db::Statement> DemoRowWriter::prepare(int rows) const
{
    QString sql = m_insert;
    sql.reserve(sql.size() + rows * (m_row.size() + 1));
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += m_row;
    }
    return m_connection.prepare(sql);
}

void DemoRowWriter::flush()
{
    if (m_values.size() != static_cast<size_t>(m_held) * static_cast<size_t>(m_columns))
        throw Error(QStringLiteral("A row for %1 has the wrong number of values").arg(m_table));
    std::unique_ptr<db::Statement> partial;
    db::Statement *statement = nullptr;
    if (m_held == m_batchRows) {
        if (!m_batch)
            m_batch = prepare(m_batchRows);
        statement = m_batch.get();
    } else {
        partial = prepare(m_held);
        statement = partial.get();
    }
    statement->reset();
    int index = 1;
    for (const QVariant &value : m_values) {
        switch (value.typeId()) {
        case QMetaType::LongLong:
            statement->bindInt64(index, value.toLongLong());
            break;
        case QMetaType::QString:
            statement->bindText(index, value.toString());
            break;
        case QMetaType::QByteArray:
            statement->bindBytes(index, value.toByteArray());
            break;
        default:
            statement->bindNull(index);
            break;
        }
        ++index;
    }
    statement->exec();
    m_rows += m_held;
    m_held = 0;
    m_values.clear();
}

} // namespace sabt
