#pragma once

#include "schooldb/Dialect.h"
#include "db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sabt {

// A demo database being written: its connection and the dialect of its SQL.
struct DemoDatabase {
    db::Connection &connection;
    Dialect dialect;
};

// Inserts rows into one table of a demo database. Rows are held and sent in
// batches, several rows to one INSERT ... VALUES (...),(...) with every value
// bound: a round trip per batch instead of one per row. A batch holds as many
// rows as the dialect's limit of bound values allows.
//
// finish() sends the rows still held; a writer destroyed before finish()
// drops them (the transaction they belong to is being rolled back).
class DemoRowWriter {
public:
    DemoRowWriter(const DemoDatabase &database, const QString &table, const QStringList &columns);

    // One value per column, in the order of the columns. std::nullopt and an
    // empty optional write null; a double is written with two decimals.
    template <typename... Values> void insert(const Values &...values)
    {
        static_assert(sizeof...(Values) > 0);
        (hold(values), ...);
        if (++m_held == m_batchRows)
            flush();
    }

    // Sends the rows still held; returns the rows this writer has written.
    std::int64_t finish();

    // Rows in one batch of a table of that many columns.
    static int batchRows(const Dialect &dialect, int columns);

private:
    void hold(int value) { m_values.emplace_back(QVariant::fromValue<qint64>(value)); }
    void hold(std::int64_t value) { m_values.emplace_back(QVariant::fromValue<qint64>(value)); }
    void hold(double value);
    void hold(const QString &value) { m_values.emplace_back(value.isNull() ? QStringLiteral("") : value); }
    void hold(const QByteArray &value) { m_values.emplace_back(value.isNull() ? QByteArray("") : value); }
    void hold(std::nullopt_t) { m_values.emplace_back(); }
    template <typename T> void hold(const std::optional<T> &value)
    {
        if (value)
            hold(*value);
        else
            hold(std::nullopt);
    }

    void flush();
    std::unique_ptr<db::Statement> prepare(int rows) const;

    db::Connection &m_connection;
    QString m_table;
    QString m_insert; // INSERT INTO table (columns) VALUES
    QString m_row; // (?,?,...)
    int m_columns = 0;
    int m_batchRows = 1;
    std::unique_ptr<db::Statement> m_batch; // for a full batch, prepared once
    std::vector<QVariant> m_values;
    int m_held = 0;
    std::int64_t m_rows = 0;
};

} // namespace sabt
