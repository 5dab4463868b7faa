#pragma once

#include <QString>
#include <cstdint>

namespace sabt {

// A birth date as the registration tab shows it: year, month and day of the
// Persian calendar, two digits each ("05", "09", "17").
struct BirthDateParts {
    QString sal; // year
    QString mah; // month
    QString ruz; // day
};

// The stored form yymmdd: each part, typed with one or two digits (ASCII,
// Persian or Arabic-Indic, blanks around ignored), padded to two, so that
// 80/5/15 is 800515 and 05/09/17 is 50917. Throws sabt::Error, naming the
// part, when a part is not one or two digits.
std::int64_t birthDateValue(const BirthDateParts &parts);

// The parts of a stored value read as text, split arithmetically: year
// n / 10000, month n / 100 % 100, day n % 100. Empty parts for no text (a
// null) or a text that is no date number.
BirthDateParts birthDateParts(const QString &stored);

} // namespace sabt
