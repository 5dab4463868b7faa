#pragma once

#include <QCborArray>
#include <QCborValue>
#include <QVariant>
#include <vector>

namespace sabt {

// A value of a row as the journal keeps it (CBOR), and back: the value
// read from the database, and bound again on undo.
QCborValue cborOf(const QVariant &value);
QVariant variantOf(const QCborValue &cell);
QCborArray cborRow(const std::vector<QVariant> &values);

} // namespace sabt
