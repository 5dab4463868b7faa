/*
 * Does the part of a statement's work that needs no driver: running it to the end, binding a
 * QVariant by its type and finding a column by name. The bind calls meet in store(), whose default
 * keeps the values in m_bindings, counted from 0 where parameters count from 1. A derived class
 * reads them back through bindings().
 */
#include "Statement.h"

#include "Error.h"
#include "TypedValue.h"

namespace sabt::db {

std::int64_t Statement::exec()
{
    std::int64_t affected = 0;
    do {
        while (next()) { }
        // Overwritten after each result set, so the count returned is the last set's and not a
        // sum.
        affected = rowsAffected();
    } while (nextResult());
    return affected;
}

void Statement::bindValue(int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        bindNull(index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        bindInt64(index, value.toLongLong());
        break;
    case QMetaType::Double:
        bindDouble(index, value.toDouble());
        break;
    case QMetaType::QByteArray:
        bindBytes(index, value.toByteArray());
        break;
    default:
        // A TypedValue is stored whole to keep its SQL type; text is the last resort.
        if (value.isNull())
            bindNull(index);
        else if (TypedValue::of(value))
            store(index, value);
        else
            bindText(index, value.toString());
    }
}

void Statement::bindColumn(int index, const Statement &source, int column)
{
    bindValue(index, source.value(column));
}

void Statement::store(int index, QVariant value)
{
    if (index < 1)
        throw Error(QStringLiteral("Parameter index %1 out of range").arg(index));
    // Slots skipped here hold an empty QVariant, which stands for null: binding 3 first makes 1
    // and 2 null.
    if (static_cast<size_t>(index) > m_bindings.size())
        m_bindings.resize(index);
    m_bindings[index - 1] = std::move(value);
}

const std::vector<QVariant> &Statement::bindings(int expected) const
{
    if (static_cast<size_t>(expected) > m_bindings.size())
        throw Error(
            QStringLiteral("Statement expects %1 parameters, %2 bound").arg(expected).arg(m_bindings.size()));
    return m_bindings;
}

int Statement::columnIndex(const QString &name) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Statement::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return index;
}

} // namespace sabt::db
