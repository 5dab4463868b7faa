#pragma once

#include "ColumnType.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace sabt::db {

// A prepared statement with positional "?" parameters (numbered from 1).
//
// Run it with next() (queries: true while a row is current) or exec()
// (everything else: runs to the end, every result set included, and returns
// the rows affected). Columns are read from the current row by index or by
// name; names compare without regard to case. A null column reads as empty
// text, 0 or empty bytes; isNull() tells it apart.
//
// After reset() the statement can be bound and run again; the bindings stay.
// Bound values are kept here until the statement runs.
class Statement {
public:
    virtual ~Statement() = default;

    void bindInt64(int index, std::int64_t value) { store(index, QVariant::fromValue<qint64>(value)); }
    void bindDouble(int index, double value) { store(index, QVariant(value)); }
    // Text is text, even empty: a null QString does not bind as SQL null.
    void bindText(int index, const QString &value)
    {
        store(index, value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value));
    }
    void bindBytes(int index, const QByteArray &value)
    {
        store(index, value.isNull() ? QVariant(QByteArray("")) : QVariant(value));
    }
    void bindNull(int index) { store(index, QVariant()); }
    // A value as value() reads it: null, qint64, double, QString or
    // QByteArray (any other type binds as its text).
    void bindValue(int index, const QVariant &value);
    // The column of source's current row, as bindValue(index,
    // source.value(column)) binds it; a statement of the same kind may take
    // the value as it is, without making text of it and back.
    virtual void bindColumn(int index, const Statement &source, int column);

    // Runs the statement on the first call; moves to the next row afterwards.
    virtual bool next() = 0;
    // Moves to the next result set of a batch; false when there is none.
    virtual bool nextResult() = 0;
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // The column's type as the driver describes it. SQLite describes a
    // column of a table by its declared type and an expression by the value
    // of the current row (Unknown before the first row and for a null).
    virtual ColumnType columnType(int column) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual std::int64_t int64(int column) const = 0;
    virtual QString text(int column) const = 0;
    virtual QByteArray bytes(int column) const = 0;

    // Rows changed by the last data-changing statement run by exec() or next().
    virtual std::int64_t rowsAffected() const = 0;

    // Runs to the end and returns the rows affected.
    std::int64_t exec();

    void bind(int index, std::int64_t value) { bindInt64(index, value); }
    void bind(int index, int value) { bindInt64(index, value); }
    void bind(int index, const QString &value) { bindText(index, value); }
    void bind(int index, const QByteArray &value) { bindBytes(index, value); }
    void bind(int index, std::nullptr_t) { bindNull(index); }
    // Binds every value in order from index 1.
    template <typename... Values> void bindAll(const Values &...values)
    {
        int index = 1;
        (bind(index++, values), ...);
    }

    // Index of the column of that name (without regard to case), or -1.
    int columnIndex(const QString &name) const;
    bool isNull(const QString &name) const { return isNull(requireColumn(name)); }
    std::int64_t int64(const QString &name) const { return int64(requireColumn(name)); }
    QString text(const QString &name) const { return text(requireColumn(name)); }
    QByteArray bytes(const QString &name) const { return bytes(requireColumn(name)); }
    // The column as a QVariant: null, qint64, double, QString or QByteArray.
    virtual QVariant value(int column) const = 0;

protected:
    // The bound values in order: null, qint64, double, QString or QByteArray. Throws
    // when fewer than expected have been bound.
    const std::vector<QVariant> &bindings(int expected) const;
    virtual void store(int index, QVariant value);

private:
    int requireColumn(const QString &name) const;

    std::vector<QVariant> m_bindings;
};

} // namespace sabt::db
