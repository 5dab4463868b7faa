#pragma once

#include "db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace sabt {

// Inserts rows into one table of a demo database through one prepared
// statement, reset and bound again for every row.
class DemoRowWriter {
public:
    DemoRowWriter(db::Connection &connection, const QString &table, const QStringList &columns);

    // One value per column, in the order of the columns. std::nullopt and an
    // empty optional write null; a double is written with two decimals.
    template <typename... Values> void insert(const Values &...values)
    {
        m_statement->reset();
        int index = 1;
        (bindOne(index++, values), ...);
        m_statement->exec();
        ++m_rows;
    }

    std::int64_t rows() const { return m_rows; }

private:
    void bindOne(int index, int value) { m_statement->bindInt64(index, value); }
    void bindOne(int index, std::int64_t value) { m_statement->bindInt64(index, value); }
    void bindOne(int index, double value);
    void bindOne(int index, const QString &value) { m_statement->bindText(index, value); }
    void bindOne(int index, const QByteArray &value) { m_statement->bindBytes(index, value); }
    void bindOne(int index, std::nullopt_t) { m_statement->bindNull(index); }
    template <typename T> void bindOne(int index, const std::optional<T> &value)
    {
        if (value)
            bindOne(index, *value);
        else
            m_statement->bindNull(index);
    }

    std::unique_ptr<db::Statement> m_statement;
    std::int64_t m_rows = 0;
};

} // namespace sabt
