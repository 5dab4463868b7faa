#pragma once

#include "OdbcResults.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace sabt::db::odbc {

// A cell of a row read whole (null, qint64, double, QString or QByteArray),
// as a statement's accessors give it.
std::int64_t cellInt64(const QVariant &cell);
QString cellText(const QVariant &cell);
QByteArray cellBytes(const QVariant &cell);
// A decimal, read as text, as a number: qint64 without a scale, else double.
QVariant cellValue(const QVariant &cell, const Column &column);

} // namespace sabt::db::odbc
