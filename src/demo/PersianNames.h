#pragma once

#include "DemoRandom.h"

#include <QString>
#include <QStringList>

namespace sabt {

// Persian names and places for the demo databases, written with the Persian
// letters ی and ک; toArabicLetters gives the forms older keyboards type.
class PersianNames {
public:
    static QString boyName(DemoRandom &random);
    static QString girlName(DemoRandom &random);
    static QString lastName(DemoRandom &random);
    static QString job(DemoRandom &random);
    static QString street(DemoRandom &random);
    static QString schoolName(DemoRandom &random);
    // The provinces in order; cities()[i] is the centre of provinces()[i].
    static const QStringList &provinces();
    static const QStringList &cities();
    // An address in the given city.
    static QString address(DemoRandom &random, const QString &city);
    // ی becomes ي and ک becomes ك.
    static QString toArabicLetters(QString text);
};

} // namespace sabt
