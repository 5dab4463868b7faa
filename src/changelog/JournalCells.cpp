#include "JournalCells.h"

#include "db/TypedValue.h"

namespace sabt {

namespace {

// A TypedValue is kept as CBOR's typed object (tag 27): its type's name,
// its text, its precision and scale.
constexpr QCborTag typedObject = QCborTag(27);

QCborValue cborOf(const db::TypedValue &value)
{
    return QCborValue(
        typedObject, QCborArray { value.typeName(), value.text(), value.precision(), value.scale() });
}

QVariant typedOf(const QCborValue &cell)
{
    const QCborArray parts = cell.taggedValue().toArray();
    const db::TypedValue::Type type = db::TypedValue::typeNamed(parts.at(0).toString());
    if (cell.tag() != typedObject || parts.size() != 4 || type == db::TypedValue::Type()
        || !parts.at(1).isString())
        return QVariant();
    return db::TypedValue(
        type, parts.at(1).toString(), int(parts.at(2).toInteger()), int(parts.at(3).toInteger()))
        .toVariant();
}

} // namespace

QCborValue cborOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(QCborValue::Null);
    if (const db::TypedValue *typed = db::TypedValue::of(value))
        return cborOf(*typed);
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
    if (cell.isTag())
        return typedOf(cell);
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
