/*
 * Wraps the left-to-right parts of a Persian sentence in Unicode isolates. rightToLeftLine()
 * splits the sentence at its «quoted» parts, isolates each of those whole, and passes the
 * stretches between them to isolateMarkedWords(), which isolates just the words a mark could
 * break.
 */
#include "BidiText.h"

#include <QRegularExpression>
#include <algorithm>

namespace sabt {

namespace {

constexpr QChar leftToRightIsolate(0x2066);
constexpr QChar popDirectionalIsolate(0x2069);

bool isLatinOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    // The two numeric ranges are the Persian and the Arabic-Indic digits.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || (u >= 0x06F0 && u <= 0x06F9) || (u >= 0x0660 && u <= 0x0669);
}

bool isWordMark(QChar c)
{
    return c == u'.' || c == u'-' || c == u'/' || c == u'\\' || c == u':';
}

// An underscore or plus holds a word together but does not call for an isolate: "a_b" stays plain,
// while "a_b.txt" is isolated whole.
bool isWordCharacter(QChar c)
{
    return isLatinOrDigit(c) || isWordMark(c) || c == u'_' || c == u'+';
}

// The words of an unquoted stretch that the bidi algorithm would reorder.
QString isolateMarkedWords(const QString &text)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordCharacter(text[i])) {
            result += text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isWordCharacter(text[end]))
            ++end;
        // Trailing dots and colons are the sentence's own: "96-97." gives the word "96-97" with
        // the dot after the isolate. A run of dots alone shrinks to an empty word and passes
        // through unchanged.
        qsizetype wordEnd = end;
        while (wordEnd > i && (text[wordEnd - 1] == u'.' || text[wordEnd - 1] == u':'))
            --wordEnd;
        const QString word = text.mid(i, wordEnd - i);
        const bool marked = std::any_of(word.begin(), word.end(), isWordMark);
        const bool lettered = std::any_of(word.begin(), word.end(), isLatinOrDigit);
        // A word directly after an isolate mark was wrapped by the caller and must not be wrapped
        // twice.
        const bool isolated = i > 0 && text[i - 1] == leftToRightIsolate;
        result += marked && lettered && !isolated ? leftToRight(word) : word;
        result += text.mid(wordEnd, end - wordEnd);
        i = end;
    }
    return result;
}

} // namespace

QString leftToRight(const QString &text)
{
    return leftToRightIsolate + text + popDirectionalIsolate;
}

QString rightToLeftLine(const QString &sentence)
{
    // The pattern allows no quote mark inside, so of nested quotes the innermost pair matches, and
    // an unclosed « is treated as unquoted text.
    static const QRegularExpression quoted(QStringLiteral("«([^«»]*)»"));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : quoted.globalMatch(sentence)) {
        result += isolateMarkedWords(sentence.mid(from, match.capturedStart() - from));
        result += QStringLiteral("«") + leftToRight(match.captured(1)) + QStringLiteral("»");
        from = match.capturedEnd();
    }
    return result + isolateMarkedWords(sentence.mid(from));
}

} // namespace sabt
