#include "BirthDate.h"

#include "db/Error.h"
#include "schooldb/InputText.h"

namespace sabt {

namespace {

int datePart(const QString &typed)
{
    const QString digits = toAsciiDigits(typed).trimmed();
    const auto value = digits.size() <= 2 ? codeValue(digits) : std::nullopt;
    if (!value)
        throw Error(
            QStringLiteral("مقدار \u00AB%1\u00BB در \u00AB%2\u00BB عددي يك يا دو رقمي نيست. تغييرات ثبت نشد.")
                .arg(typed, QStringLiteral("تاريخ تولد")));
    return int(*value);
}

QString twoDigits(std::int64_t value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::int64_t birthDateValue(const BirthDateParts &parts)
{
    return std::int64_t(datePart(parts.sal)) * 10000 + datePart(parts.mah) * 100 + datePart(parts.ruz);
}

BirthDateParts birthDateParts(const QString &stored)
{
    bool ok = false;
    const qlonglong n = stored.toLongLong(&ok);
    if (!ok || n < 0)
        return {};
    return { twoDigits(n / 10000), twoDigits(n / 100 % 100), twoDigits(n % 100) };
}

} // namespace sabt
