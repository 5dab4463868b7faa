/*
 * Builds the closing text of a photo run from ready-made phrases and counts; in both functions an
 * error takes precedence over a cancel, so only one of them is mentioned.
 */
#include "PhotoSummary.h"

#include <QStringList>

namespace sabt {

QString photoRunSummary(const QString &done, const QString &leftOut, const std::vector<LeftOut> &reasons,
    bool error, bool cancelled)
{
    QStringList listed;
    for (const LeftOut &reason : reasons) {
        // Zero counts are dropped, so 2, 0 and 1 give two entries; with none left, leftOut is not
        // printed at all.
        if (reason.count > 0)
            listed << QStringLiteral("%1 (%2)").arg(reason.count).arg(reason.why);
    }
    QString line = done;
    if (!listed.isEmpty())
        line += QStringLiteral("؛ ") + leftOut + QStringLiteral(": ") + listed.join(QStringLiteral("، "));
    line += QLatin1Char('.');
    if (error)
        line += QStringLiteral(" كار با خطا متوقف شد.");
    else if (cancelled)
        line += QStringLiteral(" كار به درخواست كاربر متوقف شد.");
    return line;
}

QString shortPhotoSum(const QString &counts, bool error, bool cancelled)
{
    if (error)
        return counts + QStringLiteral("؛ با خطا متوقف شد.");
    if (cancelled)
        return counts + QStringLiteral("؛ متوقف شد.");
    return counts + QLatin1Char('.');
}

} // namespace sabt
