#include "PeriodRange.h"

#include "db/Error.h"

namespace sabt {

namespace {

void requireWithin(int value, int lowest, int highest, const QString &what, const QString &nothingDone)
{
    if (value < lowest || value > highest)
        throw Error(QStringLiteral("%1 %2 پذیرفته نیست: باید از %3 تا %4 باشد. %5")
                        .arg(what)
                        .arg(value)
                        .arg(lowest)
                        .arg(highest)
                        .arg(nothingDone));
}

} // namespace

void requireYear(int value, const QString &what, const QString &nothingDone)
{
    requireWithin(value, lowestYear, highestYear, what, nothingDone);
}

void requirePeriod(int value, const QString &what, const QString &nothingDone)
{
    requireWithin(value, lowestPeriod, highestPeriod, what, nothingDone);
}

} // namespace sabt
