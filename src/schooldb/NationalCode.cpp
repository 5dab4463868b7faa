#include "NationalCode.h"

namespace sabt {

namespace {

bool allDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

int NationalCode::checkDigit(const QString &nineDigits)
{
    if (nineDigits.size() != 9 || !allDigits(nineDigits))
        return -1;
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += nineDigits.at(i).digitValue() * (10 - i);
    const int r = sum % 11;
    return r < 2 ? r : 11 - r;
}

QString NationalCode::complete(const QString &nineDigits)
{
    return nineDigits + QString::number(checkDigit(nineDigits));
}

bool NationalCode::isValid(const QString &code)
{
    if (code.size() != 10 || !allDigits(code) || code.count(code.at(0)) == 10)
        return false;
    return checkDigit(code.left(9)) == code.at(9).digitValue();
}

} // namespace sabt
