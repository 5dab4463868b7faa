#include "InputText.h"

namespace sabt {

QString toAsciiDigits(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return result;
}

bool isFilled(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x20)
            return true;
    }
    return false;
}

bool isDigitsOnly(const QString &text)
{
    const QString digits = toAsciiDigits(text).trimmed();
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<std::int64_t> codeValue(const QString &text)
{
    if (!isDigitsOnly(text))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = toAsciiDigits(text).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace sabt
