/*
 * Takes a command's arguments apart by removing what it recognizes from one shared list. Options
 * and flags have to be read before positional(), which takes the first argument left and refuses
 * one that looks like an option. finish() comes last and rejects whatever remains.
 */
#include "ArgumentReader.h"

#include "UsageError.h"
#include "schooldb/InputText.h"

#include <limits>

namespace sabt::cli {

namespace {

bool looksLikeOption(const QString &arg)
{
    // A lone "-" does not count as an option, so it can be a positional argument.
    return arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
}

} // namespace

std::optional<QString> ArgumentReader::option(const QString &name)
{
    std::optional<QString> value;
    // "NAME=VALUE" for a long name only: "-d=x" is no way to write "-d x".
    const bool longName = name.startsWith(QLatin1String("--"));
    const QString withValue = name + QLatin1Char('=');
    const auto take = [&](const QString &found) {
        if (value)
            throw UsageError(QStringLiteral("%1 is given more than once").arg(name));
        value = found;
    };
    // The search goes on after a match so that a repeated option is caught. After a removal the
    // next argument moves into place i, so i stays.
    for (qsizetype i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            if (i + 1 >= m_args.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken whatever it looks like, so "--name -5" gives "-5".
            take(m_args[i + 1]);
            m_args.remove(i, 2);
        } else if (longName && m_args[i].startsWith(withValue)) {
            take(m_args[i].mid(withValue.size()));
            m_args.remove(i);
        } else {
            ++i;
        }
    }
    return value;
}

bool ArgumentReader::flag(const QString &name)
{
    // Only the exact name matches; "--name=1" stays in the list and is later refused as an unknown
    // option.
    const qsizetype found = m_args.removeAll(name);
    if (found > 1)
        throw UsageError(QStringLiteral("%1 is given more than once").arg(name));
    return found > 0;
}

std::optional<qint64> ArgumentReader::number(const QString &name, qint64 lowest, qint64 highest)
{
    const std::optional<QString> text = option(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Digits are converted to ASCII before parsing, while the error below quotes the text as
    // typed. Both bounds are allowed values.
    const qint64 value = toAsciiDigits(*text).toLongLong(&ok);
    if (!ok || value < lowest || value > highest)
        throw UsageError(QStringLiteral("%1 takes a whole number from %2 to %3, not '%4'")
                             .arg(name)
                             .arg(lowest)
                             .arg(highest)
                             .arg(*text));
    return value;
}

int ArgumentReader::requiredInt(const QString &name)
{
    const std::optional<qint64> value
        = number(name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value)
        throw UsageError(QStringLiteral("missing %1").arg(name));
    // The limits passed to number() are those of int, so the cast loses nothing.
    return int(*value);
}

QString ArgumentReader::positional(const QString &what)
{
    if (m_args.isEmpty())
        throw UsageError(QStringLiteral("missing %1").arg(what));
    if (looksLikeOption(m_args.first()))
        throw UsageError(QStringLiteral("unknown option %1").arg(m_args.first()));
    return m_args.takeFirst();
}

void ArgumentReader::finish() const
{
    if (m_args.isEmpty())
        return;
    if (looksLikeOption(m_args.first()))
        throw UsageError(QStringLiteral("unknown option %1").arg(m_args.first()));
    throw UsageError(QStringLiteral("unexpected argument '%1'").arg(m_args.first()));
}

} // namespace sabt::cli
