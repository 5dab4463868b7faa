#include "ArgumentReader.h"
#include "Console.h"
#include "UsageError.h"
#include "changelog/ChangeLog.h"
#include "schooldb/InputText.h"
#include "schooldb/SolarHijriTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace sabt::cli {

namespace {

// A date (YYYY-MM-DD, from its start) or a date and time in ISO 8601; local
// time unless it names its offset. Persian and Arabic-Indic digits count.
QDateTime sinceTime(const QString &typed)
{
    const QString text = toAsciiDigits(typed);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (date.isValid() && text.size() == 10)
        return date.startOfDay();
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        throw UsageError(QStringLiteral("--since takes a date (YYYY-MM-DD) or a date and time (ISO 8601),"
                                        " not '%1'")
                             .arg(typed));
    return time;
}

// The rows a change touched in each table: deleted, moved and written added.
QString tableSums(const std::vector<TableChange> &tables)
{
    QStringList sums;
    for (const TableChange &table : tables)
        sums << QStringLiteral("%1 %2").arg(table.table).arg(table.deleted + table.moved + table.written);
    return sums.isEmpty() ? QStringLiteral("-") : sums.join(QStringLiteral(", "));
}

QString textLine(const JournalEntry &entry)
{
    // The time as kept (UTC), then the Solar Hijri date and time on the
    // local clock.
    const QString time = entry.time + QLatin1Char(' ') + solarHijriText(entry.time, Digits::Ascii);
    QStringList parts = { QString::number(entry.id), time.trimmed(), entry.operation, entry.database,
        entry.state, tableSums(entry.tables), QStringLiteral("kept %1").arg(entry.rowsKept) };
    for (auto it = entry.committed.begin(); it != entry.committed.end(); ++it)
        parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value().toInteger());
    if (!entry.error.isEmpty())
        parts << entry.error.simplified();
    return parts.join(QStringLiteral("  "));
}

} // namespace

// sabt log [--json] [--since DATE]
int logCommand(const QStringList &args)
{
    ArgumentReader reader(args);
    const bool json = reader.flag(QStringLiteral("--json"));
    const std::optional<QString> sinceText = reader.option(QStringLiteral("--since"));
    reader.finish();
    const std::optional<QDateTime> since
        = sinceText ? std::optional<QDateTime>(sinceTime(*sinceText)) : std::nullopt;

    QJsonArray lines;
    for (const JournalEntry &entry : ChangeLog::instance().entries()) {
        if (since && !(QDateTime::fromString(entry.time, Qt::ISODateWithMs) >= *since))
            continue;
        if (json)
            lines.append(entry.toJson());
        else
            printOut(textLine(entry));
    }
    if (json)
        printOut(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace sabt::cli
