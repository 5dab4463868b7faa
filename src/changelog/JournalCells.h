#pragma once

#include <QCborStreamWriter>
#include <QCborValue>
#include <QVariant>
#include <vector>

namespace sabt {

// A value of a row as the journal keeps it (CBOR), and back: the value
// read from the database, and bound again on undo. Integers, reals, texts
// and bytes stay apart (a text and bytes of the same content, a null and an
// empty text), and a db::TypedValue keeps its type, precision and scale.
// The values are written straight to the stream, with no tree of
// QCborValues between: a block holds tens of thousands of rows.
void writeCell(QCborStreamWriter &writer, const QVariant &value);
QVariant variantOf(const QCborValue &cell);
// A row: an array of its cells.
void writeRow(QCborStreamWriter &writer, const std::vector<QVariant> &values);

} // namespace sabt
