#include "ChangeOutput.h"

#include "Console.h"
#include "changelog/LoggedChange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

namespace sabt::cli {

namespace {

struct CountColumn {
    QString name;
    std::int64_t TableChange::*rows;
};

std::vector<CountColumn> countColumns(TableCounts counts)
{
    const CountColumn written { QStringLiteral("written"), &TableChange::written };
    if (counts == TableCounts::Written)
        return { written };
    std::vector<CountColumn> columns { { QStringLiteral("deleted"), &TableChange::deleted },
        { QStringLiteral("moved"), &TableChange::moved } };
    if (counts == TableCounts::All)
        columns.push_back(written);
    return columns;
}

void print(const ChangeRecord &record, bool preview, bool json, const QJsonObject &extra, TableCounts counts)
{
    const std::vector<CountColumn> columns = countColumns(counts);
    if (json) {
        QJsonArray tables;
        for (const TableChange &change : record.tables) {
            QJsonObject table { { QStringLiteral("table"), change.table } };
            for (const CountColumn &column : columns)
                table.insert(column.name, qint64(change.*column.rows));
            tables.append(table);
        }
        QJsonObject object = extra;
        object.insert(QStringLiteral("operation"), record.operation);
        object.insert(QStringLiteral("preview"), preview);
        object.insert(QStringLiteral("tables"), tables);
        if (!record.notes.isEmpty())
            object.insert(QStringLiteral("notes"), QJsonArray::fromStringList(record.notes));
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    for (auto it = extra.begin(); it != extra.end(); ++it)
        printOut(QStringLiteral("%1: %2").arg(it.key(), it.value().toVariant().toString()));
    qsizetype width = 5;
    for (const TableChange &change : record.tables)
        width = std::max(width, change.table.size());
    const auto line = [width](const QString &table, const QStringList &counts) {
        QString text = QStringLiteral("%1").arg(table, -int(width));
        for (const QString &count : counts)
            text += QStringLiteral("  %1").arg(count, 7);
        printOut(text);
    };
    QStringList names;
    for (const CountColumn &column : columns)
        names << column.name;
    line(QStringLiteral("table"), names);
    std::vector<std::int64_t> totals(columns.size(), 0);
    for (const TableChange &change : record.tables) {
        QStringList counts;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            counts << QString::number(change.*columns[i].rows);
            totals[i] += change.*columns[i].rows;
        }
        line(change.table, counts);
    }
    QStringList total;
    for (const std::int64_t rows : totals)
        total << QString::number(rows);
    line(QStringLiteral("total"), total);
    for (const QString &note : record.notes)
        printOut(note);
    if (preview)
        printOut(QStringLiteral("preview: nothing was changed; --yes makes the change"));
}

} // namespace

ChangeRecord runChange(SchoolConnection &connection, const QString &operation, const QJsonObject &inputs,
    bool yes, bool json, const std::function<ChangeRecord(ChangeGate &gate, bool preview)> &change,
    const std::function<QJsonObject()> &extra, TableCounts counts)
{
    const LoggedChange done = runLoggedChange(
        connection, operation, inputs, !yes, [&](ChangeGate &gate) { return change(gate, !yes); });
    if (done.logProblem)
        printError(QStringLiteral("گزارش تغییرات نوشته نشد: %1").arg(*done.logProblem));
    print(done.record, !yes, json, extra ? extra() : QJsonObject(), counts);
    return done.record;
}

} // namespace sabt::cli
