#include "SolarHijriTime.h"

#include <QCalendar>

namespace sabt {

QString solarHijriText(const QDateTime &moment, Digits digits)
{
    if (!moment.isValid())
        return QString();
    const QDateTime local = moment.toLocalTime();
    const QCalendar jalali(QCalendar::System::Jalali);
    const QCalendar::YearMonthDay day = jalali.partsFromDate(local.date());
    const QString text = QStringLiteral("%1/%2/%3 %4")
                             .arg(day.year, 4, 10, QLatin1Char('0'))
                             .arg(day.month, 2, 10, QLatin1Char('0'))
                             .arg(day.day, 2, 10, QLatin1Char('0'))
                             .arg(local.time().toString(QStringLiteral("HH:mm:ss")));
    return digits == Digits::Persian ? toPersianDigits(text) : text;
}

QString solarHijriText(const QString &isoTime, Digits digits)
{
    return solarHijriText(QDateTime::fromString(isoTime, Qt::ISODateWithMs), digits);
}

QString toPersianDigits(const QString &text)
{
    QString persian = text;
    for (QChar &c : persian) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(char16_t(0x06F0 + (c.unicode() - u'0')));
    }
    return persian;
}

} // namespace sabt
