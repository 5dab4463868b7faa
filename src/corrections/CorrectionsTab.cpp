/*
 * Stacks the three correction groups on one page, passes their status messages on, and gives them
 * one shared name string.
 */
#include "CorrectionsTab.h"

#include "CodeCorrectionGroup.h"
#include "PeriodRemovalGroup.h"
#include "StudentRemovalGroup.h"

#include <QVBoxLayout>

namespace sabt {

// Each group keeps a reference to m_stdcod, so that member must stay declared before the group
// pointers, to be constructed first.
CorrectionsTab::CorrectionsTab(ConnectionSource connection, QWidget *parent)
    : QWidget(parent)
    , m_correction(new CodeCorrectionGroup(connection, m_stdcod, this))
    , m_removal(new StudentRemovalGroup(connection, m_stdcod, this))
    , m_period(new PeriodRemovalGroup(connection, m_stdcod, this))
{
    auto *layout = new QVBoxLayout(this);
    // Three groups fill the page: the least room between them.
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(m_correction);
    layout->addWidget(m_removal);
    layout->addWidget(m_period);
    layout->addStretch();
    // The casts give the list a single element type, so one loop can connect the three classes.
    for (CorrectionGroup *group : { static_cast<CorrectionGroup *>(m_correction),
             static_cast<CorrectionGroup *>(m_removal), static_cast<CorrectionGroup *>(m_period) })
        connect(group, &CorrectionGroup::statusMessage, this, &CorrectionsTab::statusMessage);
}

void CorrectionsTab::setContext(const WorkingContext &context)
{
    // Of the three groups, only this one is given the year and period.
    m_removal->setContext(context);
}

} // namespace sabt
