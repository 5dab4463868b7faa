#pragma once

#include <QString>

namespace sabt {

// The years and periods of a school database: years 0 to 200, periods 1 to 6.
inline constexpr int lowestYear = 0;
inline constexpr int highestYear = 200;
inline constexpr int lowestPeriod = 1;
inline constexpr int highestPeriod = 6;

// Throws sabt::Error "WHAT VALUE پذیرفته نیست: باید از LOW تا HIGH باشد."
// and then nothingDone, when value is not a year or not a period; what
// names the value ("سال مبدا").
void requireYear(int value, const QString &what, const QString &nothingDone);
void requirePeriod(int value, const QString &what, const QString &nothingDone);

} // namespace sabt
