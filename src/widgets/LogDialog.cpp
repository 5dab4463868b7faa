#include "LogDialog.h"

#include "ProgramTitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>
#include <QVBoxLayout>

namespace sabt {

LogDialog::LogDialog(const QString &summary, const QStringList &lines, QWidget *parent)
    : QDialog(parent)
    , m_summary(new QLabel(summary, this))
    , m_details(new QPlainTextEdit(this))
    , m_save(new QPushButton(QStringLiteral("ذخيره گزارش"), this))
    , m_close(new QPushButton(QStringLiteral("بستن"), this))
{
    setObjectName(QStringLiteral("logDialog"));
    setWindowTitle(programTitle());
    m_summary->setObjectName(QStringLiteral("logSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_details->setObjectName(QStringLiteral("logDetails"));
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The log's lines are the database's English texts; each line takes the
    // direction of its first letter.
    m_details->setLayoutDirection(Qt::LeftToRight);
    m_details->setPlainText(lines.join(QLatin1Char('\n')));
    // Tab leaves the log for the buttons.
    m_details->setTabChangesFocus(true);
    m_save->setObjectName(QStringLiteral("logSave"));
    m_close->setObjectName(QStringLiteral("logClose"));
    // Enter closes the box, unless the focus is on the save button.
    m_close->setDefault(true);

    // The buttons at the row's far end, the save button first, in every
    // platform's order alike; Tab goes the same way.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_save, &QPushButton::clicked, this, &LogDialog::saveRequested);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_details, 1);
    layout->addLayout(buttons);

    // Wide enough for a log line, never taller or wider than two thirds of
    // the screen the box opens on.
    const QScreen *screen = parent ? parent->screen() : QDialog::screen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const QSize limit(available.width() * 2 / 3, available.height() * 2 / 3);
    setMaximumSize(limit);
    resize(QSize(720, 420).boundedTo(limit));
}

// Every line right to left, whatever its first letter.
void LogDialog::setLinesRightToLeft()
{
    m_details->setLayoutDirection(Qt::RightToLeft);
    QTextOption option = m_details->document()->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    m_details->document()->setDefaultTextOption(option);
    QTextCursor all(m_details->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat direction;
    direction.setLayoutDirection(Qt::RightToLeft);
    all.mergeBlockFormat(direction);
}

} // namespace sabt
