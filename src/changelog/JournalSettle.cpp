/*
 * Finds the journal entries still pending or running whose process on this machine is gone, and
 * gives each its final state. They are collected while the query reads, then updated in one
 * transaction, so either all are settled or none is. The state follows from the pending part
 * number, the count of committed parts and whether the operation commits in parts.
 */
#include "JournalSettle.h"

#include "ProcessAlive.h"
#include "db/Connection.h"

#include <QSysInfo>
#include <vector>

namespace sabt {

namespace {

struct Stopped {
    std::int64_t id = 0;
    QString state;
    QString error;
};

} // namespace

bool commitsInParts(const QString &operation)
{
    return operation == QLatin1StringView("national-codes") || operation == QLatin1StringView("photos-import")
        || operation == QLatin1StringView("reference-restore");
}

void settleStopped(db::Connection &journal)
{
    std::vector<Stopped> stopped;
    {
        auto open = journal.prepare(QStringLiteral("select id, host, pid, pending, parts, operation from "
                                                   "changes where state in ('pending', 'running')"));
        while (open->next()) {
            // A process id means something only on the machine that issued it, so entries of other
            // hosts are left alone.
            if (open->text(1) != QSysInfo::machineHostName() || processAlive(open->int64(2)))
                continue;
            Stopped entry { open->int64(0), QStringLiteral("failed"), QString() };
            const std::int64_t parts = open->int64(4);
            // Tested first, because an unconfirmed part outweighs those committed before it: with
            // parts = 2 and pending = 3 the entry becomes unknown.
            if (!open->isNull(3)) {
                entry.state = QStringLiteral("unknown");
                entry.error = QStringLiteral(
                    "برنامه پيش از آن‌كه بداند بخش %1 ثبت شد يا نه "
                    "بسته "
                    "شد.")
                                  .arg(open->int64(3));
            } else if (parts > 0 && !commitsInParts(open->text(5))) {
                // One committed part of photos-import leaves the entry failed; one of an operation
                // that commitsInParts() does not name makes it done, with no error text.
                entry.state = QStringLiteral("done");
            } else {
                entry.error = QStringLiteral("برنامه پيش از پايان كار بسته شد.");
            }
            stopped.push_back(entry);
        }
    }
    if (stopped.empty())
        return;
    db::Transaction transaction(journal);
    // The rows and what was committed as of the last committed part; an
    // entry with none keeps what it has.
    auto update = journal.prepare(QStringLiteral(
        "update changes set state = ?, error = ?,"
        " tables = coalesce((select p.tables from change_parts p where p.change = changes.id"
        " and p.part <= changes.parts order by p.part desc limit 1), tables),"
        " committed = coalesce((select p.committed from change_parts p where p.change = changes.id"
        " and p.part <= changes.parts order by p.part desc limit 1), committed) where id = ?"));
    for (const Stopped &entry : stopped) {
        update->reset();
        update->bindAll(entry.state, entry.error, entry.id);
        update->exec();
    }
    update.reset();
    transaction.commit();
}

} // namespace sabt
