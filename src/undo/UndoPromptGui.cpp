#include "UndoPromptGui.h"

#include "ChangeNotice.h"
#include "ChangeTexts.h"
#include "ChangeUndo.h"
#include "widgets/MessageDialogs.h"

namespace sabt {

namespace {

const QString separator = QStringLiteral("؛ ");

} // namespace

QString UndoPrompt::previewUndo(SchoolConnection &connection, std::int64_t id, ChangeLog &log)
{
    const LoggedChange preview = runUndo(connection, id, true, log);
    return QStringLiteral("برگرداندن تغيير %1 چنين مي‌كند: %2")
        .arg(id)
        .arg(rowsInFull(preview.record.tables, separator));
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
    const LoggedChange done = runUndo(connection, id, false, log);
    ChangeNotice::instance().announce();
    QString line
        = QStringLiteral("تغيير %1 برگردانده شد: %2").arg(id).arg(rowsInFull(done.record.tables, separator));
    if (done.logProblem)
        line += QStringLiteral(" گزارش تغييرات نوشته نشد: ") + *done.logProblem;
    return line;
}

} // namespace sabt
