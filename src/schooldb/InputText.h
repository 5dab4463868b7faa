#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace sabt {

// Persian (U+06F0..U+06F9) and Arabic-Indic (U+0660..U+0669) digits replaced
// by the ASCII digits 0-9; every other character is kept as it is. A Persian
// keyboard layout types the former, the database expects the latter.
QString toAsciiDigits(const QString &text);

// A box counts as filled when something is left after removing leading and
// trailing blanks and control characters (everything up to U+0020).
bool isFilled(const QString &text);

// Whether the text, with its digits made ASCII and blanks around removed, is
// a non-empty run of decimal digits (no sign).
bool isDigitsOnly(const QString &text);

// The value of a code typed by the user: digits only (isDigitsOnly()) that
// fit a 64-bit integer. A student code is a StudentCode.
std::optional<std::int64_t> codeValue(const QString &text);

} // namespace sabt
