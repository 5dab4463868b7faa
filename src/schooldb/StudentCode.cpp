#include "StudentCode.h"

#include "InputText.h"
#include "db/Error.h"

namespace sabt {

std::optional<StudentCode> StudentCode::parse(const QString &typed)
{
    const auto value = codeValue(typed);
    if (!value)
        return std::nullopt;
    return StudentCode(*value);
}

StudentCode StudentCode::fromText(const QString &typed)
{
    if (const auto code = parse(typed))
        return *code;
    if (isDigitsOnly(typed))
        throw Error(QStringLiteral("كد دانش آموزي \u00AB%1\u00BB بيش از حد بزرگ است.").arg(typed));
    throw Error(
        QStringLiteral("كد دانش آموزي \u00AB%1\u00BB معتبر نيست: كد فقط بايد از ارقام تشكيل شده باشد.")
            .arg(typed));
}

} // namespace sabt
