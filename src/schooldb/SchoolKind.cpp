#include "SchoolKind.h"

#include "db/Error.h"

#include <limits>

namespace sabt {

namespace {

// A family's name prefix, where its school code starts (counting from 1) and
// the kind of its codes above 10000; codes of 10000 or less take the next kind.
struct KindPrefix {
    QLatin1StringView prefix;
    int codeStart;
    int kindAbove10000;
};

// Each prefix is tried in this order whatever the earlier ones found; they
// exclude each other, so at most one matches.
constexpr KindPrefix kPrefixes[] = {
    { QLatin1StringView("Niro"), 5, 1 },
    { QLatin1StringView("niro"), 5, 1 },
    { QLatin1StringView("kelvaro_d"), 10, 1 },
    { QLatin1StringView("Rahnamaee"), 10, 3 },
    { QLatin1StringView("kelvaro_r"), 10, 3 },
    { QLatin1StringView("Tosifi"), 7, 5 },
    { QLatin1StringView("kelvaro_t"), 10, 5 },
};

constexpr int kEvenKindLimit = 10000;

} // namespace

int schoolCodeValue(const QString &code)
{
    const auto invalid
        = [&code] { return Error(QStringLiteral("'%1' is not a valid integer value").arg(code)); };
    qsizetype i = 0;
    bool negative = false;
    if (i < code.size() && (code[i] == u'+' || code[i] == u'-')) {
        negative = code[i] == u'-';
        ++i;
    }
    if (i == code.size())
        throw invalid();
    // Accumulate as a negative number so that the lowest value fits.
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    qint64 value = 0;
    for (; i < code.size(); ++i) {
        const char16_t c = code[i].unicode();
        if (c < u'0' || c > u'9')
            throw invalid();
        value = value * 10 - (c - u'0');
        if (value < lowest)
            throw invalid();
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<qint32>::max())
            throw invalid();
    }
    return static_cast<int>(value);
}

bool detectKindAndCode(const QString &databaseName, WorkingContext &context)
{
    bool matched = false;
    for (const KindPrefix &p : kPrefixes) {
        if (!databaseName.startsWith(p.prefix, Qt::CaseSensitive))
            continue;
        context.schCode = databaseName.mid(p.codeStart - 1);
        const int code = schoolCodeValue(context.schCode);
        context.madrese = code <= kEvenKindLimit ? p.kindAbove10000 + 1 : p.kindAbove10000;
        matched = true;
    }
    return matched;
}

bool isCompanionDatabase(const QString &databaseName)
{
    return databaseName.startsWith(QLatin1StringView("kelvaro"), Qt::CaseSensitive);
}

} // namespace sabt
