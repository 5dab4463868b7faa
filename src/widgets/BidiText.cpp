#include "BidiText.h"

#include <QRegularExpression>

namespace sabt {

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar popDirectionalIsolate(0x2069);

} // namespace

QString leftToRight(const QString &text)
{
    return leftToRightIsolate + text + popDirectionalIsolate;
}

QString withQuotesLeftToRight(const QString &sentence)
{
    static const QRegularExpression quoted(QStringLiteral("«([^«»]*)»"));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : quoted.globalMatch(sentence)) {
        result += sentence.mid(from, match.capturedStart() - from);
        result += QStringLiteral("«") + leftToRight(match.captured(1)) + QStringLiteral("»");
        from = match.capturedEnd();
    }
    return result + sentence.mid(from);
}

} // namespace sabt
