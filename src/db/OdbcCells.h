#pragma once

#include "OdbcResults.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace sabt::db::odbc {

// A cell of a row read whole (null, qint64, double, QString, QByteArray or
// TypedValue), as a statement's accessors give it.
std::int64_t cellInt64(const QVariant &cell);
QString cellText(const QVariant &cell);
QByteArray cellBytes(const QVariant &cell);
// A decimal without a scale that fits as qint64; else the cell as it is.
QVariant cellValue(const QVariant &cell, const Column &column);

} // namespace sabt::db::odbc
