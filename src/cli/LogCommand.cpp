#include "ArgumentReader.h"
#include "Console.h"
#include "UsageError.h"
#include "changelog/ChangeLog.h"
#include "schooldb/InputText.h"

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

QDateTime lineTime(const QJsonObject &line)
{
    return QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
}

// The rows a change touched in each table: deleted, moved and written added.
QString tableSums(const QJsonArray &tables)
{
    QStringList sums;
    for (const QJsonValue &value : tables) {
        const QJsonObject table = value.toObject();
        const qint64 rows = table.value(QStringLiteral("deleted")).toInteger()
            + table.value(QStringLiteral("moved")).toInteger()
            + table.value(QStringLiteral("written")).toInteger();
        sums << QStringLiteral("%1 %2").arg(table.value(QStringLiteral("table")).toString()).arg(rows);
    }
    return sums.isEmpty() ? QStringLiteral("-") : sums.join(QStringLiteral(", "));
}

QString textLine(const QJsonObject &line)
{
    const auto field = [&line](const char *name) { return line.value(QLatin1String(name)).toString(); };
    QStringList parts = { field("time"), field("operation"), field("database"), field("outcome"),
        tableSums(line.value(QStringLiteral("tables")).toArray()) };
    if (line.contains(QStringLiteral("journal")))
        parts << QStringLiteral("journal %1").arg(line.value(QStringLiteral("journal")).toInteger());
    if (line.contains(QStringLiteral("error")))
        parts << field("error");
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

    const ChangeLog::Reading reading = ChangeLog::instance().read();
    for (const QString &note : reading.notes)
        printError(note);

    QJsonArray lines;
    for (const QJsonObject &line : reading.lines) {
        if (since && !(lineTime(line) >= *since))
            continue;
        if (json)
            lines.append(line);
        else
            printOut(textLine(line));
    }
    if (json)
        printOut(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)));
    return 0;
}

} // namespace sabt::cli
