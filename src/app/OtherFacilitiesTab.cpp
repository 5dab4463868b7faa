#include "OtherFacilitiesTab.h"

#include "corrections/NationalCodesGroup.h"
#include "tools/CourseGroupsGroup.h"

#include <QVBoxLayout>

namespace sabt {

OtherFacilitiesTab::OtherFacilitiesTab(ConnectionSource connection, QWidget *parent)
    : QWidget(parent)
    , m_courseGroups(new CourseGroupsGroup(connection, m_noName, this))
    , m_nationalCodes(new NationalCodesGroup(std::move(connection), m_noName, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_courseGroups);
    layout->addWidget(m_nationalCodes);
    layout->addStretch();
    connect(m_courseGroups, &CorrectionGroup::statusMessage, this, &OtherFacilitiesTab::statusMessage);
    connect(m_nationalCodes, &CorrectionGroup::statusMessage, this, &OtherFacilitiesTab::statusMessage);
}

void OtherFacilitiesTab::setContext(const WorkingContext &context)
{
    m_courseGroups->setContext(context);
    m_nationalCodes->setContext(context);
}

} // namespace sabt
