/*
 * Converts a cell by the type it holds: a type with no conversion gives 0 or an empty string, not
 * an error, and the byte and decimal conversions go through the text one.
 */
#include "OdbcCells.h"

#include "db/TypedValue.h"

namespace sabt::db::odbc {

std::int64_t cellInt64(const QVariant &cell)
{
    if (const TypedValue *typed = TypedValue::of(cell))
        return typed->type() == TypedValue::Type::Decimal ? cell.toLongLong() : 0;
    switch (cell.typeId()) {
    case QMetaType::LongLong:
        return cell.toLongLong();
    case QMetaType::Double:
        return static_cast<std::int64_t>(cell.toDouble());
    case QMetaType::QString: {
        const QString t = cell.toString().trimmed();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // Text that is no whole number is read as a double and cut toward zero: "12.7" gives 12,
        // "abc" gives 0.
        return ok ? n : static_cast<std::int64_t>(t.toDouble());
    }
    default:
        return 0;
    }
}

QString cellText(const QVariant &cell)
{
    if (const TypedValue *typed = TypedValue::of(cell))
        return typed->text();
    switch (cell.typeId()) {
    case QMetaType::QString:
        return cell.toString();
    case QMetaType::LongLong:
        return QString::number(cell.toLongLong());
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", but 1e15 turns
        // to "1e+15".
        return QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(cell.toByteArray());
    default:
        return QString();
    }
}

QByteArray cellBytes(const QVariant &cell)
{
    if (cell.isNull())
        return QByteArray();
    if (cell.typeId() == QMetaType::QByteArray)
        return cell.toByteArray();
    // A number gives its digits, not its memory: 42 becomes the two bytes "42".
    return cellText(cell).toUtf8();
}

QVariant cellValue(const QVariant &cell, const Column &column)
{
    if (cell.isNull() || column.kind != ColumnKind::Decimal || column.scale != 0)
        return cell;
    bool ok = false;
    const qint64 n = cellText(cell).toLongLong(&ok);
    // Parsing the text avoids a double's rounding; 9223372036854775808 overflows qint64, so that
    // cell stays as it came.
    return ok ? QVariant::fromValue<qint64>(n) : cell;
}

} // namespace sabt::db::odbc
