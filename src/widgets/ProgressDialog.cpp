/*
 * Wraps a window-modal progress box whose update() both moves the bar and reports a cancel.
 */
#include "ProgressDialog.h"

#include <QProgressDialog>

namespace sabt {

namespace {

int cancelAfter = -1;

} // namespace

ProgressDialog::ProgressDialog(QWidget *parent, const QString &text, int total)
    : m_dialog(new QProgressDialog(text, QStringLiteral("انصراف"), 0, total, parent))
{
    m_dialog->setObjectName(QStringLiteral("progress"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    // Reaching the total neither hides nor resets the box; it stays until the destructor.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
}

ProgressDialog::~ProgressDialog()
{
    delete m_dialog;
}

bool ProgressDialog::update(int done)
{
    // For a modal box setValue() also processes events, so a click on Cancel arrives here.
    m_dialog->setValue(done);
    if (cancelAfter >= 0 && done >= cancelAfter)
        m_dialog->cancel();
    return !m_dialog->wasCanceled();
}

void ProgressDialog::setText(const QString &text)
{
    m_dialog->setLabelText(text);
}

void ProgressDialog::setCancelAfter(int steps)
{
    cancelAfter = steps;
}

} // namespace sabt
