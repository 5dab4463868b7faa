#include "ChangeOutput.h"

#include "Console.h"
#include "changelog/ChangeLog.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sabt::cli {

namespace {

void log(ChangeRecord &record, const ConnectionSettings &settings, const SchoolConnection &connection)
{
    record.server = settings.server;
    record.database = connection.databaseName();
    if (const auto reason = ChangeLog::instance().append(record))
        printError(QStringLiteral("گزارش تغییرات نوشته نشد: %1").arg(*reason));
}

void print(const ChangeRecord &record, bool preview, bool json)
{
    if (json) {
        QJsonArray tables;
        for (const TableChange &change : record.tables)
            tables.append(QJsonObject { { QStringLiteral("table"), change.table },
                { QStringLiteral("deleted"), qint64(change.deleted) },
                { QStringLiteral("moved"), qint64(change.moved) } });
        const QJsonObject object { { QStringLiteral("operation"), record.operation },
            { QStringLiteral("preview"), preview }, { QStringLiteral("tables"), tables } };
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return;
    }
    printOut(preview ? QStringLiteral("preview, nothing changed (--yes makes the change):")
                     : QStringLiteral("changed:"));
    printOut(QStringLiteral("table\tdeleted\tmoved"));
    for (const TableChange &change : record.tables)
        printOut(QStringLiteral("%1\t%2\t%3").arg(change.table).arg(change.deleted).arg(change.moved));
}

} // namespace

void runChange(const ConnectionSettings &settings, const SchoolConnection &connection, ChangeRecord attempt,
    bool yes, bool json, const std::function<ChangeRecord(bool preview)> &operation)
{
    ChangeRecord record;
    try {
        record = operation(!yes);
    } catch (const Error &error) {
        attempt.outcome = ChangeRecord::Outcome::Failed;
        attempt.error = error.message();
        log(attempt, settings, connection);
        throw;
    }
    record.outcome = yes ? ChangeRecord::Outcome::Done : ChangeRecord::Outcome::Previewed;
    log(record, settings, connection);
    print(record, !yes, json);
}

} // namespace sabt::cli
