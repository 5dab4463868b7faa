/*
 * Shows the journal's entries for the connected database and runs the preview or the undo of the
 * chosen one. Everything hangs on the entry id stored in the table's cells: refresh() notes the
 * chosen id, rebuilds the rows from the log and chooses that id again, and the buttons read the id
 * back from the current row. The connection is asked for anew at each use and may be null, in
 * which case the list is empty and the buttons are off. Slots that read the log or run an undo go
 * through guard(), so that an exception does not escape into Qt's event loop.
 */
#include "ChangeHistoryDialog.h"

#include "ChangeNotice.h"
#include "ChangeTexts.h"
#include "ChangeUndo.h"
#include "UndoPromptGui.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/SolarHijriTime.h"
#include "widgets/ErrorGuardGui.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sabt {

namespace {

// The order is shared with the header labels in the constructor and the texts array in addRow(); a
// column added or moved here must be added or moved there too. ColumnCount stays last, as it gives
// the number of columns.
enum Column { Id, Time, Operation, Outcome, Rows, User, Inputs, ColumnCount };

// Next to Qt::UserRole, which holds the entry's id in the same cells.
constexpr int detailsRole = Qt::UserRole + 1;

// A preview, or an undo that was refused: entries that changed nothing and
// look like the change they were about.
bool isAttempt(const JournalEntry &entry)
{
    // A failed undo counts as an attempt only with no parts. One that failed with parts to its
    // name stays in the list at all times.
    return entry.state == QLatin1StringView("previewed")
        || (entry.operation == undoOperation() && entry.state == QLatin1StringView("failed")
            && entry.parts == 0);
}

QString outcomeText(const JournalEntry &entry, const std::vector<JournalEntry> &entries)
{
    // An entry with no undo gives 0 and keeps its plain outcome; otherwise the number of the entry
    // that undid it is added.
    QString text = outcomeName(entry.state);
    if (const std::int64_t undo = undoneBy(entries, entry.id))
        text += QStringLiteral("، برگردانده با %1").arg(undo);
    return text;
}

} // namespace

ChangeHistoryDialog::ChangeHistoryDialog(ConnectionSource connection, ChangeLog &log, QWidget *parent)
    : QDialog(parent)
    , m_connection(std::move(connection))
    , m_log(log)
    , m_changes(new QTableWidget(0, ColumnCount, this))
    , m_details(new QPlainTextEdit(this))
    , m_result(new QLabel(this))
    , m_showAttempts(new QCheckBox(
          QStringLiteral("نمايش پيش‌نمايش‌ها و برگرداندن‌هاي ردشده"),
          this))
    , m_preview(new QPushButton(QStringLiteral("پيش‌نمايش برگرداندن"), this))
    , m_undo(new QPushButton(QStringLiteral("برگرداندن"), this))
    , m_refresh(new QPushButton(QStringLiteral("تازه كردن"), this))
{
    setObjectName(QStringLiteral("ChangeHistoryDialog"));
    setWindowTitle(QStringLiteral("تاريخچه تغييرات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 520);

    m_changes->setObjectName(QStringLiteral("changesTable"));
    m_changes->setHorizontalHeaderLabels({ QStringLiteral("شماره"), QStringLiteral("زمان"),
        QStringLiteral("عمل"), QStringLiteral("نتيجه"), QStringLiteral("رديف‌ها"),
        QStringLiteral("كاربر"), QStringLiteral("ورودي‌ها") });
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons; Enter in it runs nothing.
    m_changes->setTabKeyNavigation(false);
    // Lets eventFilter() see the keys pressed in the list before the table does.
    m_changes->installEventFilter(this);
    m_changes->setWordWrap(false);
    m_changes->setTextElideMode(Qt::ElideMiddle);
    m_changes->verticalHeader()->hide();
    // Every column but the inputs as wide as its texts; the inputs take
    // what is left, cut short, in full in the details.
    m_changes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_changes->horizontalHeader()->setSectionResizeMode(Inputs, QHeaderView::Stretch);
    // Also fires while refresh() empties and refills the table, so showChosen() has to cope with
    // there being no current row.
    connect(m_changes, &QTableWidget::currentCellChanged, this, &ChangeHistoryDialog::showChosen);

    m_details->setObjectName(QStringLiteral("detailsText"));
    m_details->setReadOnly(true);
    m_details->setTabChangesFocus(true);
    m_details->setMaximumHeight(130);
    m_result->setObjectName(QStringLiteral("resultLabel"));
    m_result->setWordWrap(true);
    m_showAttempts->setObjectName(QStringLiteral("showAttemptsBox"));
    connect(m_showAttempts, &QCheckBox::toggled, this, [this] { guard(this, [this] { refresh(); }); });
    m_preview->setObjectName(QStringLiteral("previewButton"));
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(m_preview, &QPushButton::clicked, this, [this] { guard(this, [this] { previewUndo(); }); });
    connect(m_undo, &QPushButton::clicked, this, [this] { guard(this, [this] { undo(); }); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { guard(this, [this] { refresh(); }); });
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("بستن"));
    close->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The notice outlives the dialog, but with this as the context object Qt drops the connection
    // when the dialog is destroyed.
    connect(&ChangeNotice::instance(), &ChangeNotice::changed, this,
        [this] { guard(this, [this] { refresh(); }); });

    // Tab goes as the eye does: the list, what it shows, then the buttons.
    setTabOrder(m_changes, m_showAttempts);
    setTabOrder(m_showAttempts, m_details);
    setTabOrder(m_details, m_preview);
    setTabOrder(m_preview, m_undo);
    setTabOrder(m_undo, m_refresh);
    setTabOrder(m_refresh, close->button(QDialogButtonBox::Close));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_changes, 1);
    layout->addWidget(m_showAttempts);
    layout->addWidget(m_details);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    refresh();
}

ChangeHistoryDialog *ChangeHistoryDialog::showFor(
    QWidget *parent, ConnectionSource connection, ChangeLog &log)
{
    // Only direct children are searched, so a history dialog that belongs to another window below
    // parent is not taken for this one. The parent must not be null.
    auto *history = parent->findChild<ChangeHistoryDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (history) {
        // The dialog already open keeps the connection source and log it was made with; those
        // passed in now are not used.
        history->refresh();
    } else {
        history = new ChangeHistoryDialog(std::move(connection), log, parent);
        // Closing deletes the dialog, so the next call finds none and makes a new one; a caller
        // must not keep the pointer past that.
        history->setAttribute(Qt::WA_DeleteOnClose);
    }
    history->show();
    history->raise();
    history->activateWindow();
    return history;
}

void ChangeHistoryDialog::addRow(const JournalEntry &entry, const std::vector<JournalEntry> &entries)
{
    const int row = m_changes->rowCount();
    m_changes->insertRow(row);
    const QString time = solarHijriText(entry.time, Digits::Persian);
    const QString texts[] = { QString::number(entry.id), time, operationName(entry.operation),
        outcomeText(entry, entries), rowsSum(entry.tables), entry.user, inputsText(entry) };
    const bool attempt = isAttempt(entry);
    // Built once per entry and stored with every cell, so that choosing a row shows its details
    // without reading the log again.
    const QString details = entryDetails(entry, time);
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QTableWidgetItem(texts[column]);
        item->setData(Qt::UserRole, qint64(entry.id));
        item->setData(detailsRole, details);
        if (column == Time || column == Id)
            item->setTextAlignment(Qt::AlignCenter);
        if (column == Rows)
            item->setToolTip(rowsInFull(entry.tables, QStringLiteral("\n")));
        // The inputs may be cut short in their column, so the tip gives them in full; the outcome
        // gets a tip only when the entry has an error.
        if (column == Inputs || (column == Outcome && !entry.error.isEmpty()))
            item->setToolTip(column == Inputs ? texts[column] : entry.error);
        if (attempt) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        }
        m_changes->setItem(row, column, item);
    }
}

void ChangeHistoryDialog::refresh()
{
    // Must be read before the rows are cleared, since the choice goes with them.
    const std::int64_t kept = chosen();
    m_changes->setRowCount(0);
    SchoolConnection *connection = m_connection();
    if (connection) {
        const std::vector<JournalEntry> entries = m_log.entries();
        // Walked from the end to put the newest on top, as the log gives the oldest first.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (!isSameDatabase(*entry, *connection))
                continue;
            if (isAttempt(*entry) && !m_showAttempts->isChecked())
                continue;
            // Gets all entries, not just the listed ones, so that the outcome can name an undo
            // even if that entry is filtered out.
            addRow(*entry, entries);
        }
    }
    choose(kept);
    // Called directly as well, because a list that was empty and stays empty changes no current
    // cell and sends no signal; the details and buttons would keep their former state.
    showChosen();
}

void ChangeHistoryDialog::choose(std::int64_t id)
{
    for (int row = 0; row < m_changes->rowCount(); ++row) {
        if (m_changes->item(row, Id)->data(Qt::UserRole).toLongLong() == id) {
            m_changes->setCurrentCell(row, Id);
            return;
        }
    }
    // The id is not listed, as when nothing was chosen or the entry has just been hidden as an
    // attempt, so the newest entry is chosen instead.
    if (m_changes->rowCount() > 0)
        m_changes->setCurrentCell(0, Id);
}

std::int64_t ChangeHistoryDialog::chosen() const
{
    // With no current row the row is -1, for which item() gives null, and so the id is 0.
    const QTableWidgetItem *item = m_changes->item(m_changes->currentRow(), Id);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void ChangeHistoryDialog::showChosen()
{
    const QTableWidgetItem *item = m_changes->item(m_changes->currentRow(), Id);
    m_details->setPlainText(item ? item->data(detailsRole).toString() : QString());
    const bool any = item && m_connection();
    m_preview->setEnabled(any);
    m_undo->setEnabled(any);
}

bool ChangeHistoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_changes && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A QDialog answers Enter by clicking its default button, and push buttons in a dialog can
        // become that by themselves. Taking the key here keeps Enter in the list from starting a
        // preview or an undo.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ChangeHistoryDialog::previewUndo()
{
    const std::int64_t id = chosen();
    SchoolConnection *connection = m_connection();
    if (id == 0 || !connection)
        return;
    // The old result goes first, so it cannot be taken for that of this preview.
    m_result->clear();
    try {
        m_result->setText(UndoPrompt::previewUndo(*connection, id, m_log));
    } catch (const std::exception &error) {
        m_result->setText(errorText(error));
    }
    // Done after a failure too, as previews have entries of their own in the log. refresh() leaves
    // the result line alone, so the text stays to be read.
    refresh();
}

void ChangeHistoryDialog::undo()
{
    // Taken before the prompt opens: a change announced meanwhile rebuilds the list and may move
    // the current row, but the undo still goes to the entry the user chose.
    const std::int64_t id = chosen();
    SchoolConnection *connection = m_connection();
    if (id == 0 || !connection)
        return;
    QString line;
    try {
        const std::optional<QString> done = UndoPrompt::confirmAndUndo(this, *connection, id, m_log);
        // The user declined: the former result, the status bar and the list are left as they are.
        if (!done)
            return;
        line = *done;
    } catch (const std::exception &error) {
        line = errorText(error);
    }
    // Success and failure both come through here, so an error also reaches the status bar and the
    // list is read again, with an entry for the failed undo if the log has one.
    m_result->setText(line);
    emit statusMessage(line);
    refresh();
}

} // namespace sabt
