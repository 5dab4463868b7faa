#include "ChangeOutput.h"

#include "Console.h"
#include "changelog/LoggedChange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace sabt::cli {

namespace {

void print(const ChangeRecord &record, bool preview, bool json, const QJsonObject &extra)
{
    if (json) {
        QJsonArray tables;
        for (const TableChange &change : record.tables)
            tables.append(QJsonObject { { QStringLiteral("table"), change.table },
                { QStringLiteral("deleted"), qint64(change.deleted) },
                { QStringLiteral("moved"), qint64(change.moved) } });
        QJsonObject object = extra;
        object.insert(QStringLiteral("operation"), record.operation);
        object.insert(QStringLiteral("preview"), preview);
        object.insert(QStringLiteral("tables"), tables);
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

} // namespace

ChangeRecord runChange(SchoolConnection &connection, const QString &operation, const QJsonObject &inputs,
    bool yes, bool json, const std::function<ChangeRecord(bool preview)> &change,
    const std::function<QJsonObject()> &extra)
{
    const LoggedChange done
        = runLoggedChange(connection, operation, inputs, !yes, [&] { return change(!yes); });
    if (done.logProblem)
        printError(QStringLiteral("گزارش تغییرات نوشته نشد: %1").arg(*done.logProblem));
    print(done.record, !yes, json, extra ? extra() : QJsonObject());
    return done.record;
}

} // namespace sabt::cli
