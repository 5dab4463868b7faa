/*
 * Picks random Persian names, jobs and places from fixed lists and puts addresses together from
 * them. Each list is split from one literal on first use and then kept, so later calls only draw
 * from it. The texts come out in Persian letters; a caller who wants the Arabic forms passes the
 * result through toArabicLetters().
 */
#include "PersianNames.h"

namespace sabt {

namespace {

// Only commas separate entries, so an entry may contain spaces. Where a list runs over several
// literals, the comma between two entries must stay, or they would merge into one.
QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(','));
}

} // namespace

QString PersianNames::boyName(DemoRandom &random)
{
    static const QStringList names
        = split("محمد,علی,حسین,رضا,مهدی,امیر,حسن,مصطفی,سجاد,امیرحسین,محمدرضا,ابوالفضل,علیرضا,پارسا,آرین,سینا,"
                "کیان,بردیا,محمدمهدی,یاسین,امید,مجتبی,میلاد,عرفان,پویا,سعید,احسان,حمید,کاظم,جواد");
    return random.pick(names);
}

QString PersianNames::girlName(DemoRandom &random)
{
    static const QStringList names
        = split("فاطمه,زهرا,مریم,زینب,معصومه,سارا,نرگس,الهام,مهسا,نازنین,ریحانه,کوثر,هستی,یاسمن,ستایش,"
                "فاطمه زهرا,مبینا,آیدا,پریسا,نگار,سمانه,الناز,هانیه,محدثه,سحر,شیما,ملیکا,رها,آتنا,یگانه");
    return random.pick(names);
}

QString PersianNames::lastName(DemoRandom &random)
{
    static const QStringList names = split(
        "محمدی,حسینی,احمدی,رضایی,کریمی,موسوی,جعفری,قاسمی,رحیمی,صادقی,حیدری,کاظمی,نوری,مرادی,عباسی,"
        "سلیمانی,اکبری,باقری,طاهری,شریفی,رستمی,حسن\u200cزاده,ابراهیمی,نجفی,یوسفی,فرهادی,کامرانی,تهرانی,"
        "اصفهانی,شیرازی,صالحی,زمانی,بهرامی,قربانی,عزیزی,امینی,میرزایی,نظری,ملکی,فتحی");
    return random.pick(names);
}

QString PersianNames::job(DemoRandom &random)
{
    static const QStringList jobs = split("کارمند,آزاد,معلم,کارگر,پزشک,مهندس,کشاورز,راننده,بازنشسته");
    return random.pick(jobs);
}

QString PersianNames::street(DemoRandom &random)
{
    // The literal breaks inside an entry here; the space before the break keeps its two words
    // apart.
    static const QStringList streets
        = split("آزادی,انقلاب,ولیعصر,امام "
                "خمینی,شریعتی,مطهری,بهار,فردوسی,جمهوری,کارگر,پاسداران,نیایش,سعدی,حافظ,طالقانی");
    return random.pick(streets);
}

QString PersianNames::schoolName(DemoRandom &random)
{
    static const QStringList names
        = split("شهید بهشتی,امام خمینی,فرزانگان,علامه حلی,شهید مطهری,اندیشه,نور,سعدی,فردوسی,حافظ,شهید چمران,"
                "دکتر حسابی,ابن سینا,خوارزمی,شهید رجایی,صدرا,مفید,سلام,نیکان,رشد");
    return random.pick(names);
}

const QStringList &PersianNames::provinces()
{
    static const QStringList names = split(
        "تهران,خراسان رضوی,اصفهان,فارس,آذربایجان شرقی,البرز,قم,خوزستان,کرمانشاه,آذربایجان غربی,گیلان,"
        "سیستان و بلوچستان,کرمان,همدان,یزد,اردبیل,هرمزگان,مرکزی,زنجان,کردستان,قزوین,لرستان,گلستان,مازندران,"
        "خراسان جنوبی,خراسان شمالی,ایلام,چهارمحال و بختیاری,کهگیلویه و بویراحمد,بوشهر,سمنان");
    return names;
}

const QStringList &PersianNames::cities()
{
    // Same order and length as provinces(), 31 entries each: an entry added to one list needs its
    // partner at the same place in the other.
    static const QStringList names = split(
        "تهران,مشهد,اصفهان,شیراز,تبریز,کرج,قم,اهواز,کرمانشاه,ارومیه,رشت,زاهدان,کرمان,همدان,یزد,اردبیل,"
        "بندرعباس,اراک,زنجان,سنندج,قزوین,خرم\u200cآباد,گرگان,ساری,بیرجند,بجنورد,ایلام,شهرکرد,یاسوج,بوشهر,"
        "سمنان");
    return names;
}

QString PersianNames::address(DemoRandom &random, const QString &city)
{
    return city + QStringLiteral("، خیابان ") + street(random) + QStringLiteral("، کوچه ")
        + QString::number(random.between(1, 40)) + QStringLiteral("، پلاک ")
        + QString::number(random.between(1, 250));
}

QString PersianNames::toArabicLetters(QString text)
{
    // Each letter is replaced by a single one, so the length stays the same; the caller's string
    // is untouched, as text is a copy.
    text.replace(QChar(0x06CC), QChar(0x064A));
    text.replace(QChar(0x06A9), QChar(0x0643));
    return text;
}

} // namespace sabt
