#include "ChangeHistoryDialog.h"

#include "ChangeUndo.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/MessageDialogs.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstddef>
#include <utility>

namespace sabt {

namespace {

enum Column { Id, Time, User, Operation, Inputs, Rows, Outcome, ColumnCount };

// A name the log keeps (an operation, a state) and the Persian one shown.
using ShownName = std::pair<const char *, const char *>;

template <std::size_t N> QString shown(const ShownName (&names)[N], const QString &kept)
{
    for (const auto &[id, name] : names) {
        if (kept == QLatin1StringView(id))
            return QString::fromUtf8(name);
    }
    return kept;
}

const ShownName operationNames[] = {
    { "merge", "ادغام كد" },
    { "national-codes", "تبديل به كد ملي" },
    { "remove-student", "حذف كامل دانش‌آموز" },
    { "remove-period", "حذف يك دوره" },
    { "course-groups", "انتقال گروه‌هاي درسي" },
    { "photos-import", "ورود عكس‌ها" },
    { "reference-restore", "بازيابي جداول مرجع" },
    { "student-save", "ثبت مشخصات" },
    { "student-create", "دانش‌آموز تازه" },
    { "enrolment-save", "ثبت نام" },
    { "enrolment-cancel", "لغو ثبت نام" },
    { "undo", "برگرداندن" },
};

const ShownName outcomeNames[] = {
    { "done", "انجام شد" },
    { "failed", "ناموفق" },
    { "cancelled", "متوقف شد" },
    { "previewed", "پيش‌نمايش" },
    { "unknown", "نامعلوم" },
    { "running", "در جريان" },
    { "pending", "در جريان" },
};

QString inputsText(const JournalEntry &entry)
{
    QStringList parts;
    for (auto it = entry.inputs.begin(); it != entry.inputs.end(); ++it)
        parts << QStringLiteral("%1: %2").arg(it.key(), it.value().toVariant().toString());
    return parts.join(QStringLiteral("، "));
}

// "Histories 3، Students 1": the rows deleted, moved and written per table.
QString rowsText(const std::vector<TableChange> &tables)
{
    QStringList parts;
    for (const TableChange &table : tables)
        parts << QStringLiteral("%1 %2").arg(table.table).arg(table.deleted + table.moved + table.written);
    return parts.join(QStringLiteral("، "));
}

// "Histories: 2 حذف، 1 جابه‌جا، 0 نوشته": what an undo does per table.
QString undoText(const std::vector<TableChange> &tables)
{
    QStringList parts;
    for (const TableChange &table : tables)
        parts << QStringLiteral("%1: %2 حذف، %3 جابه‌جا، %4 نوشته")
                     .arg(table.table)
                     .arg(table.deleted)
                     .arg(table.moved)
                     .arg(table.written);
    return parts.join(QStringLiteral("؛ "));
}

} // namespace

ChangeHistoryDialog::ChangeHistoryDialog(ConnectionSource connection, ChangeLog &log, QWidget *parent)
    : QDialog(parent)
    , m_connection(std::move(connection))
    , m_log(log)
    , m_changes(new QTableWidget(0, ColumnCount, this))
    , m_result(new QLabel(this))
    , m_preview(new QPushButton(QStringLiteral("پيش‌نمايش برگرداندن"), this))
    , m_undo(new QPushButton(QStringLiteral("برگرداندن"), this))
    , m_refresh(new QPushButton(QStringLiteral("تازه كردن"), this))
{
    setObjectName(QStringLiteral("ChangeHistoryDialog"));
    setWindowTitle(QStringLiteral("تاريخچه تغييرات"));
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 420);

    m_changes->setObjectName(QStringLiteral("changesTable"));
    m_changes->setHorizontalHeaderLabels({ QStringLiteral("شماره"), QStringLiteral("زمان"),
        QStringLiteral("كاربر"), QStringLiteral("عمل"), QStringLiteral("ورودي‌ها"),
        QStringLiteral("رديف‌ها"), QStringLiteral("نتيجه") });
    m_changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_changes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_changes->verticalHeader()->hide();
    m_changes->horizontalHeader()->setStretchLastSection(true);
    connect(m_changes, &QTableWidget::currentCellChanged, this, &ChangeHistoryDialog::updateButtons);

    m_result->setObjectName(QStringLiteral("resultLabel"));
    m_result->setWordWrap(true);
    m_preview->setObjectName(QStringLiteral("previewButton"));
    m_undo->setObjectName(QStringLiteral("undoButton"));
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    connect(m_preview, &QPushButton::clicked, this, [this] { guard(this, [this] { previewUndo(); }); });
    connect(m_undo, &QPushButton::clicked, this, [this] { guard(this, [this] { undo(); }); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { guard(this, [this] { refresh(); }); });
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("بستن"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_preview);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_changes);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    refresh();
}

void ChangeHistoryDialog::refresh()
{
    m_changes->setRowCount(0);
    SchoolConnection *connection = m_connection();
    if (connection) {
        const std::vector<JournalEntry> entries = m_log.entries();
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (!isSameDatabase(*entry, *connection))
                continue;
            const int row = m_changes->rowCount();
            m_changes->insertRow(row);
            const QString time = QDateTime::fromString(entry->time, Qt::ISODateWithMs)
                                     .toLocalTime()
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QString texts[]
                = { QString::number(entry->id), time, entry->user, shown(operationNames, entry->operation),
                      inputsText(*entry), rowsText(entry->tables), shown(outcomeNames, entry->state) };
            for (int column = 0; column < ColumnCount; ++column) {
                auto *item = new QTableWidgetItem(texts[column]);
                item->setData(Qt::UserRole, qint64(entry->id));
                if (column == Time || column == Id)
                    item->setTextAlignment(Qt::AlignCenter);
                m_changes->setItem(row, column, item);
            }
        }
    }
    m_changes->resizeColumnsToContents();
    if (m_changes->rowCount() > 0)
        m_changes->setCurrentCell(0, Id);
    updateButtons();
}

std::int64_t ChangeHistoryDialog::chosen() const
{
    const QTableWidgetItem *item = m_changes->item(m_changes->currentRow(), Id);
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void ChangeHistoryDialog::updateButtons()
{
    const bool any = chosen() != 0 && m_connection();
    m_preview->setEnabled(any);
    m_undo->setEnabled(any);
}

void ChangeHistoryDialog::previewUndo()
{
    const std::int64_t id = chosen();
    SchoolConnection *connection = m_connection();
    if (id == 0 || !connection)
        return;
    m_result->clear();
    try {
        const LoggedChange preview = runUndo(*connection, id, true, m_log);
        m_result->setText(QStringLiteral("برگرداندن تغيير %1 چنين مي‌كند: %2")
                              .arg(id)
                              .arg(undoText(preview.record.tables)));
    } catch (const std::exception &error) {
        m_result->setText(errorText(error));
    }
    refresh();
}

void ChangeHistoryDialog::undo()
{
    const std::int64_t id = chosen();
    SchoolConnection *connection = m_connection();
    if (id == 0 || !connection)
        return;
    if (!MessageDialogs::ask(this, QStringLiteral("تغيير %1 برگردانده شود؟").arg(id)))
        return;
    QString line;
    try {
        const LoggedChange done = runUndo(*connection, id, false, m_log);
        line = QStringLiteral("تغيير %1 برگردانده شد: %2").arg(id).arg(undoText(done.record.tables));
        if (done.logProblem)
            line += QStringLiteral(" گزارش تغييرات نوشته نشد: ") + *done.logProblem;
    } catch (const std::exception &error) {
        line = errorText(error);
    }
    m_result->setText(line);
    emit statusMessage(line);
    refresh();
}

} // namespace sabt
