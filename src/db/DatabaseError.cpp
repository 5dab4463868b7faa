#include "DatabaseError.h"

#include <QChar>

namespace sabt::db {

namespace {

struct StateSentence {
    const char *state; // a whole SQLSTATE, or the two characters of its class
    const char *sentence;
};

// Whole states first, then classes; explanation() takes the first that fits.
const StateSentence sentences[] = {
    { "3D000", "پايگاه داده اي با اين نام روي سرور نيست." },
    { "28000", "ورود به سرور پذيرفته نشد: نام کاربر يا گذرواژه نادرست است." },
    { "08001", "سرور پيدا نشد يا پاسخ نمي دهد." },
    { "08S01", "ارتباط با سرور قطع شد." },
    { "40001", "تراکنش به سبب بن بست با برنامه ديگري لغو شد؛ دوباره تلاش کنيد." },
    { "HYT00", "زمان انتظار براي پاسخ سرور به سر رسيد." },
    { "HYT01", "زمان انتظار براي پاسخ سرور به سر رسيد." },
    { "HY008", "کار پيش از پايان لغو شد." },
    { "22001", "متني بلندتر از اندازه ستون آن است." },
    { "22003", "عددي بزرگتر از گنجايش ستون آن است." },
    { "42S02", "جدولي که اين کار لازم دارد در پايگاه داده نيست." },
    { "42S22", "ستوني که اين کار لازم دارد در پايگاه داده نيست." },
    { "IM002", "راه انداز ODBC پيدا نشد." },
    { "08", "ارتباط با سرور برقرار نشد." },
    { "22", "مقداري با نوع يا اندازه ستون آن جور نيست." },
    { "23", "پايگاه داده تغيير را نپذيرفت: رديفي تکراري است يا به رديفي که نيست اشاره مي کند." },
    { "25", "وضعيت تراکنش اين کار را اجازه نمي دهد." },
    { "40", "تراکنش لغو شد." },
    { "42", "پايگاه داده دستور را نپذيرفت يا اجازه آن را نداد." },
    { "IM", "راه انداز ODBC کار نکرد." },
};

const char *const generalSentence = "پايگاه داده خطا گزارش کرد.";

// What follows a driver's names: the blanks of the C locale, line ends too.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

} // namespace

DatabaseError::DatabaseError(const QString &sqlState, const QString &driverMessage)
    : Error(explanation(sqlState) + QLatin1Char('\n') + withoutDriverNames(driverMessage),
        explanation(sqlState) + QLatin1Char('\n') + driverMessage)
    , m_sqlState(sqlState)
{ }

QString DatabaseError::explanation(const QString &sqlState)
{
    for (const StateSentence &entry : sentences) {
        const QLatin1String state(entry.state);
        if (state.size() == 5 ? sqlState == state : sqlState.startsWith(state))
            return QString::fromUtf8(entry.sentence);
    }
    return QString::fromUtf8(generalSentence);
}

// Read by hand rather than by a regular expression: an error may be made on
// any thread, and a regular expression keeps a stack per thread that Qt
// frees when the thread ends, which under Wine has crashed a thread that
// was not Qt's own.
QString DatabaseError::withoutDriverNames(const QString &driverMessage)
{
    const qsizetype size = driverMessage.size();
    // Where the bracketed names that start at `from` end, blanks after
    // them included; `from` when no name starts there.
    const auto namesEnd = [&](qsizetype from) {
        qsizetype end = from;
        while (end < size && driverMessage[end] == QLatin1Char('[')) {
            qsizetype close = end + 1;
            while (close < size && driverMessage[close] != QLatin1Char(']')
                && driverMessage[close] != QLatin1Char('\n'))
                ++close;
            if (close == size || driverMessage[close] != QLatin1Char(']'))
                break;
            end = close + 1;
        }
        if (end == from)
            return from;
        while (end < size && isBlank(driverMessage[end]))
            ++end;
        return end;
    };
    QString text;
    text.reserve(size);
    qsizetype at = 0;
    while (at < size) {
        if (at == 0 || driverMessage[at - 1] == QLatin1Char('\n')) {
            const qsizetype end = namesEnd(at);
            if (end > at) {
                at = end;
                continue;
            }
        }
        text.append(driverMessage[at++]);
    }
    return text;
}

} // namespace sabt::db
