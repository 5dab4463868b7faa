/*
 * Writes single database values as CBOR items and reads them back. The item's own CBOR type tells
 * variantOf() what to return, and only a TypedValue has its type name stored beside it. Widths are
 * therefore not kept: the smaller integers and booleans come back as qint64, and a float as a
 * double.
 */
#include "JournalCells.h"

#include "db/TypedValue.h"

#include <QCborArray>

namespace sabt {

namespace {

// A TypedValue is kept as CBOR's typed object (tag 27): its type's name,
// its text, its precision and scale.
constexpr QCborTag typedObject = QCborTag(27);

void writeTyped(QCborStreamWriter &writer, const db::TypedValue &value)
{
    writer.append(typedObject);
    writer.startArray(4);
    writer.append(value.typeName());
    writer.append(value.text());
    writer.append(qint64(value.precision()));
    writer.append(qint64(value.scale()));
    writer.endArray();
}

QVariant typedOf(const QCborValue &cell)
{
    // Reading before checking works because Qt gives an empty array for a value that is not one,
    // and an undefined value for an index past the end.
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

void writeCell(QCborStreamWriter &writer, const QVariant &value)
{
    // Must come first: a null string would otherwise reach toString() below and be stored as an
    // empty text.
    if (!value.isValid() || value.isNull()) {
        writer.append(nullptr);
        return;
    }
    // Asked before the switch, whose cases know only Qt's own types.
    if (const db::TypedValue *typed = db::TypedValue::of(value)) {
        writeTyped(writer, *typed);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        // A boolean true is stored as 1 and read back as the integer 1.
        writer.append(value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        writer.append(value.toDouble());
        return;
    case QMetaType::QByteArray:
        writer.append(value.toByteArray());
        return;
    default:
        writer.append(value.toString());
        return;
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
    // A CBOR null ends here, as does an item of a kind writeCell() does not produce.
    return QVariant();
}

void writeRow(QCborStreamWriter &writer, const std::vector<QVariant> &values)
{
    writer.startArray(quint64(values.size()));
    for (const QVariant &value : values)
        writeCell(writer, value);
    writer.endArray();
}

} // namespace sabt
