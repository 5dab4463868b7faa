#pragma once

#include <QString>

namespace sabt {

// Iranian national codes: ten digits, the last a check digit over the first
// nine, weighted 10 down to 2: with r = sum mod 11, the check digit is r when
// r < 2, else 11 - r.
class NationalCode {
public:
    // The check digit of nine digits; -1 when the text is not nine digits.
    static int checkDigit(const QString &nineDigits);
    // Nine digits followed by their check digit.
    static QString complete(const QString &nineDigits);
    // Ten digits, not all the same, whose last is the check digit of the rest.
    static bool isValid(const QString &code);
};

} // namespace sabt
