#include "DatabaseError.h"

namespace sabt::db {

namespace {

QString compose(const QString &sqlState, const QString &driverMessage)
{
    const QString explanation = DatabaseError::explanation(sqlState);
    return explanation.isEmpty() ? driverMessage : explanation + QLatin1Char('\n') + driverMessage;
}

} // namespace

DatabaseError::DatabaseError(const QString &sqlState, const QString &driverMessage)
    : Error(compose(sqlState, driverMessage))
    , m_sqlState(sqlState)
{ }

QString DatabaseError::explanation(const QString &sqlState)
{
    if (sqlState == QLatin1String("3D000"))
        return QStringLiteral("پايگاه داده اي با اين نام روي سرور نيست.");
    if (sqlState == QLatin1String("28000"))
        return QStringLiteral("ورود به سرور پذيرفته نشد: نام کاربر يا گذرواژه نادرست است.");
    if (sqlState == QLatin1String("08001"))
        return QStringLiteral("سرور پيدا نشد يا پاسخ نمي دهد.");
    if (sqlState == QLatin1String("08S01"))
        return QStringLiteral("ارتباط با سرور قطع شد.");
    if (sqlState == QLatin1String("40001"))
        return QStringLiteral("تراکنش به سبب بن بست با برنامه ديگري لغو شد؛ دوباره تلاش کنيد.");
    if (sqlState == QLatin1String("HYT00") || sqlState == QLatin1String("HYT01"))
        return QStringLiteral("زمان انتظار براي پاسخ سرور به سر رسيد.");
    return QString();
}

} // namespace sabt::db
