#pragma once

#include <QCborArray>
#include <QCborValue>
#include <QVariant>
#include <vector>

namespace sabt {

// A value of a row as the journal keeps it (CBOR), and back: the value
// read from the database, and bound again on undo. Integers, reals, texts
// and bytes stay apart (a text and bytes of the same content, a null and an
// empty text), and a db::TypedValue keeps its type, precision and scale.
QCborValue cborOf(const QVariant &value);
QVariant variantOf(const QCborValue &cell);
QCborArray cborRow(const std::vector<QVariant> &values);

} // namespace sabt
