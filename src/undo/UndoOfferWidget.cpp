/*
 * Offers to undo the latest change through a single button. ChangeNotice triggers readLog(), which
 * picks the candidate from the log and keeps its id in m_offered; the button's visibility follows
 * that id. A click runs undo() inside guard(), which hands the id to UndoPrompt and then reads the
 * log again. m_since, taken at construction, is the bound below which entries are not considered.
 */
#include "UndoOfferWidget.h"

#include "ChangeNotice.h"
#include "ChangeTexts.h"
#include "ChangeUndo.h"
#include "UndoPromptGui.h"
#include "connect/SchoolConnection.h"
#include "widgets/ErrorGuardGui.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace sabt {

namespace {

// Whether the entry's rows are, or may be, in the database: what an undo
// can reverse.
bool standsInDatabase(const JournalEntry &entry)
{
    // Failed, cancelled and unknown changes count too, since they may have left rows behind; an
    // entry that kept no rows has nothing to reverse.
    return entry.rowsKept > 0
        && (entry.state == QLatin1StringView("done") || entry.state == QLatin1StringView("failed")
            || entry.state == QLatin1StringView("cancelled") || entry.state == QLatin1StringView("unknown"));
}

std::int64_t newestId(ChangeLog &log)
{
    try {
        const std::vector<JournalEntry> entries = log.entries();
        return entries.empty() ? 0 : entries.back().id;
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace

UndoOfferWidget::UndoOfferWidget(ConnectionSource connection, ChangeLog &log, QWidget *parent)
    : QWidget(parent)
    , m_connection(std::move(connection))
    , m_log(log)
    , m_button(new QToolButton(this))
    , m_since(newestId(log))
{
    setObjectName(QStringLiteral("undoOffer"));
    m_button->setObjectName(QStringLiteral("undoOfferButton"));
    m_button->setText(QStringLiteral("برگرداندن"));
    m_button->setAutoRaise(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { guard(this, [this] { undo(); }); });
    connect(&ChangeNotice::instance(), &ChangeNotice::changed, this, &UndoOfferWidget::readLog);
    setVisible(false);
}

void UndoOfferWidget::readLog()
{
    // Cleared first, so each path below that finds no candidate ends with the button hidden.
    m_offered = 0;
    SchoolConnection *connection = m_connection();
    std::vector<JournalEntry> entries;
    try {
        // Without a connection entries stays empty, so the loop below does not run and the null
        // pointer is not dereferenced.
        if (connection)
            entries = m_log.entries();
    } catch (const std::exception &) {
        // A log that cannot be read offers nothing; the history says why.
    }
    // Walks back from the newest entry, relying on ids that rise through the log. With m_since 40
    // and entries 39, 41 and 42, it looks at 42, then 41, and stops at 39.
    for (auto entry = entries.rbegin(); entry != entries.rend() && entry->id > m_since; ++entry) {
        if (!isSameDatabase(*entry, *connection) || !standsInDatabase(*entry))
            continue;
        if (entry->operation != undoOperation() && undoneBy(entries, entry->id) == 0) {
            m_offered = entry->id;
            m_button->setToolTip(QStringLiteral("برگرداندن تغيير %1: %2، %3")
                                     .arg(entry->id)
                                     .arg(operationName(entry->operation), inputsText(*entry)));
        }
        // The newest entry that stands in this database decides alone. If it is itself an undo, or
        // already undone, no older change is offered in its place.
        break;
    }
    setVisible(m_offered != 0);
}

void UndoOfferWidget::undo()
{
    SchoolConnection *connection = m_connection();
    if (m_offered == 0 || !connection)
        return;
    const std::optional<QString> line = UndoPrompt::confirmAndUndo(window(), *connection, m_offered, m_log);
    if (line)
        emit statusMessage(*line);
    // Reached after a yes or a no alike; when the undo throws, guard() shows the error and this is
    // skipped.
    readLog();
}

} // namespace sabt
