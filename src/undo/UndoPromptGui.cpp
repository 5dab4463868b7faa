/*
 * Runs an undo in two passes of runUndo(): a preview, whose findings go into the question, and the
 * real one after a yes. Both results are put into words by undoText(), so the question and the
 * final line read alike.
 */
#include "UndoPromptGui.h"

#include "ChangeNotice.h"
#include "ChangeTexts.h"
#include "ChangeUndo.h"
#include "widgets/MessageDialogs.h"

namespace sabt {

namespace {

const QString separator = QStringLiteral("؛ ");

// What the undo did per table, then what it says of parts it left alone.
QString undoText(const ChangeRecord &record)
{
    QString text = rowsInFull(record.tables, separator);
    for (const QString &note : record.notes)
        text += QLatin1Char(' ') + note;
    return text;
}

} // namespace

QString UndoPrompt::previewUndo(SchoolConnection &connection, std::int64_t id, ChangeLog &log)
{
    // The true asks for a preview; confirmAndUndo() passes false to carry the undo out.
    const LoggedChange preview = runUndo(connection, id, true, log);
    return QStringLiteral("برگرداندن تغيير %1 چنين مي‌كند: %2")
        .arg(id)
        .arg(undoText(preview.record));
}

std::optional<QString> UndoPrompt::confirmAndUndo(
    QWidget *parent, SchoolConnection &connection, std::int64_t id, ChangeLog &log)
{
    const JournalEntry entry = findChange(log.entries(), id);
    const QString preview = previewUndo(connection, id, log);
    if (!MessageDialogs::ask(parent,
            QStringLiteral("تغيير %1 (%2) برگردانده شود؟\n%3")
                .arg(id)
                .arg(operationName(entry.operation), preview)))
        return std::nullopt;
    // The undo is worked out anew here, so the final line reports this run's record and not the
    // preview's. If it throws, nothing is announced.
    const LoggedChange done = runUndo(connection, id, false, log);
    ChangeNotice::instance().announce();
    QString line = QStringLiteral("تغيير %1 برگردانده شد: %2").arg(id).arg(undoText(done.record));
    // A log that could not be written does not turn the undo into a failure; the problem is added
    // to the line.
    if (done.logProblem)
        line += QStringLiteral(" گزارش تغييرات نوشته نشد: ") + *done.logProblem;
    return line;
}

} // namespace sabt
