/*
 * Finds a logged change, decides whether it can be undone on this connection, and has
 * reverseBlocks() do the writing. runUndo() hands undoChange() to runLoggedChange() together with
 * the id to reverse, and undoneBy() looks for that same input among the log's entries to tell
 * whether a change is already undone. The checks on the entry and the database come before
 * reverseBlocks() is called; the checks on the rows happen inside it.
 */
#include "ChangeUndo.h"

#include "ChangeReversal.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>

namespace sabt {

namespace {

// undoneBy() matches logged entries against these two texts. If either changed, undos logged
// earlier would no longer be recognised and their changes would look as if they still stood.
const QString undoName = QStringLiteral("undo");
const QString undoesKey = QStringLiteral("undoes");

// The states whose committed rows are in the school database, or may be.
bool hasCommitted(const JournalEntry &entry)
{
    return entry.state == QLatin1StringView("done") || entry.state == QLatin1StringView("unknown")
        || entry.state == QLatin1StringView("failed") || entry.state == QLatin1StringView("cancelled");
}

void requireUndoable(const std::vector<JournalEntry> &entries, const JournalEntry &entry)
{
    // Must come before hasCommitted(), which is false for a preview as well and would have it
    // reported as still running.
    if (entry.state == QLatin1StringView("previewed"))
        throw Error(QStringLiteral(
            "تغيير %1 پيش‌نمايش بود و چيزي را تغيير نداد؛ چيزي "
            "براي "
            "برگرداندن "
            "نيست.")
                        .arg(entry.id));
    if (!hasCommitted(entry))
        throw Error(
            QStringLiteral("تغيير %1 هنوز در جريان است؛ پس از پايان آن دوباره بخواهيد.").arg(entry.id));
    if (entry.rowsKept == 0)
        throw Error(QStringLiteral("تغيير %1 رديفي را تغيير نداد؛ چيزي براي برگرداندن نيست.").arg(entry.id));
    if (const std::int64_t undo = undoneBy(entries, entry.id))
        throw Error(QStringLiteral(
            "تغيير %1 پيش‌تر با تغيير %2 برگردانده شده است؛ چيزي "
            "تغيير "
            "نكرد.")
                        .arg(entry.id)
                        .arg(undo));
}

QString canonicalFolder(const QString &folder)
{
    // Resolves links and relative parts, so that two spellings of one folder compare equal. A
    // folder that does not exist gives an empty text.
    return QFileInfo(QDir::fromNativeSeparators(folder)).canonicalFilePath();
}

} // namespace

QString undoOperation()
{
    return undoName;
}

QJsonObject undoInputs(std::int64_t id)
{
    return { { undoesKey, qint64(id) } };
}

JournalEntry findChange(const std::vector<JournalEntry> &entries, std::int64_t id)
{
    for (const JournalEntry &entry : entries) {
        if (entry.id == id)
            return entry;
    }
    throw Error(QStringLiteral("تغيير %1 در دفتر تغييرات نيست.").arg(id));
}

std::int64_t undoneBy(const std::vector<JournalEntry> &entries, std::int64_t id)
{
    // The recursion lets an undo count only while it stands. Say 8 undid 5 and 9 undid 8: for 5,
    // entry 8 matches but undoneBy(8) is 9, so the answer is 0 and 5 can be undone again.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (entry->operation == undoName && entry->state == QLatin1StringView("done")
            && entry->inputs.value(undoesKey).toInteger() == id && undoneBy(entries, entry->id) == 0)
            return entry->id;
    }
    return 0;
}

bool isSameDatabase(const JournalEntry &entry, const SchoolConnection &connection)
{
    if (!connection.dialect().isSqlServer()) {
        const QString here = canonicalFolder(connection.serverName());
        // Without the test for empty, two folders that cannot be found would count as the same
        // one.
        return !here.isEmpty() && here == canonicalFolder(entry.server)
            && entry.database == connection.databaseName();
    }
    // On SQL Server case is ignored in both names; the database name in the branch above must
    // match exactly.
    return entry.server.compare(connection.serverName(), Qt::CaseInsensitive) == 0
        && entry.database.compare(connection.databaseName(), Qt::CaseInsensitive) == 0;
}

ChangeRecord undoChange(
    SchoolConnection &connection, std::int64_t id, ChangeGate &gate, bool preview, ChangeLog &log)
{
    const std::vector<JournalEntry> entries = log.entries();
    const JournalEntry entry = findChange(entries, id);
    requireUndoable(entries, entry);
    if (!isSameDatabase(entry, connection))
        throw Error(
            QStringLiteral("تغيير %1 بر پايگاه داده «%2» روي «%3» انجام شد، نه بر «%4» روي «%5»؛ "
                           "چيزي تغيير نكرد.")
                .arg(entry.id)
                .arg(entry.database, entry.server, connection.databaseName(), connection.serverName()));
    // As an argument, verifiedBlocks() finishes before reverseBlocks() opens its transaction, so a
    // failure there leaves the database untouched. entry.parts is the number of parts known to be
    // committed; any part numbered above it is treated as in doubt.
    const Reversal reversal
        = reverseBlocks(connection, log.verifiedBlocks(entry.id), entry.parts, gate, preview);
    if (reversal.reversedParts.empty())
        throw Error(
            QStringLiteral("تغيير %1 هرگز به پايگاه داده نرسيد؛ چيزي براي برگرداندن نيست و چيزي تغيير نكرد.")
                .arg(entry.id));
    ChangeRecord record = reversal.record;
    for (const std::int64_t part : reversal.skippedParts)
        record.notes << QStringLiteral("بخش %1 از تغيير %2 هرگز به پايگاه داده نرسيد و برگرداندني نداشت.")
                            .arg(part)
                            .arg(entry.id);
    record.operation = undoName;
    record.inputs = undoInputs(id);
    return record;
}

LoggedChange runUndo(SchoolConnection &connection, std::int64_t id, bool preview, ChangeLog &log)
{
    // preview is needed in both places: runLoggedChange() gets it for the run, and reverseBlocks()
    // uses it to leave the transaction uncommitted.
    return runLoggedChange(
        connection, undoName, undoInputs(id), preview,
        [&](ChangeGate &gate) { return undoChange(connection, id, gate, preview, log); }, log);
}

} // namespace sabt
