#include "JournalCells.h"

namespace sabt {

QCborValue cborOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    default:
        return QCborValue(value.toString());
    }
}

QVariant variantOf(const QCborValue &cell)
{
    if (cell.isInteger())
        return QVariant::fromValue<qint64>(cell.toInteger());
    if (cell.isDouble())
        return cell.toDouble();
    if (cell.isByteArray())
        return cell.toByteArray();
    if (cell.isString())
        return cell.toString();
    return QVariant();
}

QCborArray cborRow(const std::vector<QVariant> &values)
{
    QCborArray row;
    for (const QVariant &value : values)
        row.append(cborOf(value));
    return row;
}

} // namespace sabt
