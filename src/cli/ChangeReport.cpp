#include "ChangeReport.h"

#include "Console.h"
#include "changelog/ChangeLog.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sabt::cli {

void printChanges(const ChangeRecord &record, bool json, const QJsonObject &extra)
{
    const bool preview = record.outcome == ChangeRecord::Outcome::Previewed;
    if (json) {
        QJsonArray tables;
        for (const TableChange &change : record.tables) {
            tables.append(QJsonObject { { QStringLiteral("table"), change.table },
                { QStringLiteral("deleted"), qint64(change.deleted) },
                { QStringLiteral("moved"), qint64(change.moved) } });
        }
        QJsonObject object = extra;
        object.insert(QStringLiteral("tables"), tables);
        object.insert(QStringLiteral("preview"), preview);
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    for (auto it = extra.begin(); it != extra.end(); ++it)
        printOut(QStringLiteral("%1: %2").arg(it.key(), it.value().toVariant().toString()));
    qsizetype width = 5;
    for (const TableChange &change : record.tables)
        width = std::max(width, change.table.size());
    const auto line = [width](const QString &table, const QString &deleted, const QString &moved) {
        printOut(QStringLiteral("%1  %2  %3").arg(table, -int(width)).arg(deleted, 7).arg(moved, 7));
    };
    line(QStringLiteral("table"), QStringLiteral("deleted"), QStringLiteral("moved"));
    std::int64_t deleted = 0;
    std::int64_t moved = 0;
    for (const TableChange &change : record.tables) {
        line(change.table, QString::number(change.deleted), QString::number(change.moved));
        deleted += change.deleted;
        moved += change.moved;
    }
    line(QStringLiteral("total"), QString::number(deleted), QString::number(moved));
    if (preview)
        printOut(QStringLiteral("preview: nothing was changed; --yes makes the change"));
}

void logChange(ChangeRecord record, const ConnectionSettings &settings)
{
    record.server = settings.server;
    record.database = settings.database;
    if (const std::optional<QString> reason = ChangeLog::instance().append(record))
        printError(QStringLiteral("گزارش تغييرات نوشته نشد: %1").arg(*reason));
}

} // namespace sabt::cli
