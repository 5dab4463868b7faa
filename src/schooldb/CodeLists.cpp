#include "CodeLists.h"

#include "WorkingContext.h"

// The texts keep the letters the school system itself shows: most use the
// Arabic forms of yeh and kaf (ي, ك), a few the Persian ones (ی, ک).

namespace sabt::codes {

namespace {

const CodeList &niroStudentTypes()
{
    static const CodeList list {
        { QStringLiteral("عادي"), 1 },
        { QStringLiteral("داوطلب آزاد"), 2 },
        { QStringLiteral("مشمول بند 5 - 3"), 3 },
        { QStringLiteral("تطبيق معدل دار"), 4 },
        { QStringLiteral("ترميم نمره"), 5 },
    };
    return list;
}

const CodeList &otherStudentTypes()
{
    static const CodeList list {
        { QStringLiteral("عادي"), 0 },
        { QStringLiteral("داوطلب آزاد"), 1 },
    };
    return list;
}

const CodeList &niroStudentStates()
{
    static const CodeList list {
        { QStringLiteral("فعال"), 1 },
        { QStringLiteral("انتقال رفته"), 2 },
        { QStringLiteral("ضمن سال رفته"), 3 },
        { QStringLiteral("ترك تحصيل"), 4 },
        { QStringLiteral("اخراج"), 5 },
        { QStringLiteral("فارغ التحصيل"), 8 },
        { QStringLiteral("فارغ التحصيل تاييد شده مدرسه"), 9 },
        { QStringLiteral("فوت شده"), 10 },
        { QStringLiteral("فارغ التحصيل تاييد شده در سيستم متمركز"), 11 },
        { QStringLiteral("فارغ التحصيل براي امين"), 12 },
        { QStringLiteral("فارغ التحصيل تاييد شده براي امين"), 13 },
    };
    return list;
}

const CodeList &otherStudentStates()
{
    static const CodeList list {
        { QStringLiteral("فعال"), 1 },
        { QStringLiteral("انتقال رفته"), 2 },
        { QStringLiteral("ضمن سال رفته"), 3 },
        { QStringLiteral("وقفه تحصيلي"), 5 },
        { QStringLiteral("ترك تحصيل"), 6 },
        { QStringLiteral("اخراج"), 7 },
        { QStringLiteral("فوت شده"), 9 },
    };
    return list;
}

} // namespace

const CodeList &sex()
{
    static const CodeList list {
        { QStringLiteral("پسر"), 1 },
        { QStringLiteral("دختر"), 2 },
    };
    return list;
}

const CodeList &nationality()
{
    static const CodeList list {
        { QStringLiteral("ايران"), 0 },
        { QStringLiteral("افغانستان"), 1 },
        { QStringLiteral("عراق"), 2 },
        { QStringLiteral("تركيه"), 3 },
        { QStringLiteral("پاكستان"), 4 },
        { QStringLiteral("تركمنستان"), 5 },
        { QStringLiteral("آذربايجان"), 7 },
    };
    return list;
}

const CodeList &religion()
{
    static const CodeList list {
        { QStringLiteral("مسلمان"), 1 },
        { QStringLiteral("مسيحي"), 2 },
        { QStringLiteral("كليمي"), 3 },
        { QStringLiteral("زرتشتي"), 4 },
    };
    return list;
}

const CodeList &grade()
{
    static const CodeList list {
        { QStringLiteral("اول"), 1 },
        { QStringLiteral("دوم"), 2 },
        { QStringLiteral("سوم"), 3 },
        { QStringLiteral("بزرگسال"), 4 },
        { QStringLiteral("پيش دانشگاهي"), 5 },
        { QStringLiteral("دهم"), 10 },
        { QStringLiteral("يازدهم"), 11 },
        { QStringLiteral("دوازدهم"), 12 },
    };
    return list;
}

const CodeList &period()
{
    static const CodeList list {
        { QStringLiteral("ضمن سال روزانه"), 1 },
        { QStringLiteral("تابستان روزانه"), 2 },
        { QStringLiteral("دیماه روزانه"), 3 },
        { QStringLiteral("دوره اول بزرگسال"), 4 },
        { QStringLiteral("دوره دوم بزرگسال"), 5 },
        { QStringLiteral("دوره تابستان بزرگسال"), 6 },
    };
    return list;
}

const CodeList &periodRemoval()
{
    static const CodeList list {
        { QStringLiteral("ضمن سال"), 1 },
        { QStringLiteral("تابستان"), 2 },
        { QStringLiteral("ديماه"), 3 },
        { QStringLiteral("دوره اول بزرگسال"), 4 },
        { QStringLiteral("دوره دوم بزرگسال"), 5 },
        { QStringLiteral("دوره تابستان بزرگسال"), 6 },
    };
    return list;
}

// Codes 1..32 are the letters, 33..41 the numbers one to nine as words, and
// 42 and 43 both the duplicate certificate.
const CodeList &seri()
{
    static const CodeList list {
        { QStringLiteral("الف"), 1 },
        { QStringLiteral("ب"), 2 },
        { QStringLiteral("پ"), 3 },
        { QStringLiteral("ت"), 4 },
        { QStringLiteral("ث"), 5 },
        { QStringLiteral("ج"), 6 },
        { QStringLiteral("چ"), 7 },
        { QStringLiteral("ح"), 8 },
        { QStringLiteral("خ"), 9 },
        { QStringLiteral("د"), 10 },
        { QStringLiteral("ذ"), 11 },
        { QStringLiteral("ر"), 12 },
        { QStringLiteral("ز"), 13 },
        { QStringLiteral("ژ"), 14 },
        { QStringLiteral("س"), 15 },
        { QStringLiteral("ش"), 16 },
        { QStringLiteral("ص"), 17 },
        { QStringLiteral("ض"), 18 },
        { QStringLiteral("ط"), 19 },
        { QStringLiteral("ظ"), 20 },
        { QStringLiteral("ع"), 21 },
        { QStringLiteral("غ"), 22 },
        { QStringLiteral("ف"), 23 },
        { QStringLiteral("ق"), 24 },
        { QStringLiteral("ك"), 25 },
        { QStringLiteral("گ"), 26 },
        { QStringLiteral("ل"), 27 },
        { QStringLiteral("م"), 28 },
        { QStringLiteral("ن"), 29 },
        { QStringLiteral("و"), 30 },
        { QStringLiteral("ه"), 31 },
        { QStringLiteral("ي"), 32 },
        { QStringLiteral("يك"), 33 },
        { QStringLiteral("دو"), 34 },
        { QStringLiteral("سه"), 35 },
        { QStringLiteral("چهار"), 36 },
        { QStringLiteral("پنج"), 37 },
        { QStringLiteral("شش"), 38 },
        { QStringLiteral("هفت"), 39 },
        { QStringLiteral("هشت"), 40 },
        { QStringLiteral("نه"), 41 },
        { QStringLiteral("المثني"), 42 },
        { QStringLiteral("المثني"), 43 },
    };
    return list;
}

const CodeList &studentTypes(int kind)
{
    return isNiroKind(kind) ? niroStudentTypes() : otherStudentTypes();
}

const CodeList &studentStates(int kind)
{
    return isNiroKind(kind) ? niroStudentStates() : otherStudentStates();
}

int indexOfCode(const CodeList &list, int code)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).code == code)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace sabt::codes
