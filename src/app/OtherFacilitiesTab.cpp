#include "OtherFacilitiesTab.h"

#include "corrections/NationalCodesGroup.h"
#include "tools/CourseGroupsGroup.h"
#include "tools/PhotoExportGroup.h"
#include "tools/PhotoImportGroup.h"

#include <QVBoxLayout>

namespace sabt {

OtherFacilitiesTab::OtherFacilitiesTab(ConnectionSource connection, QWidget *parent)
    : QWidget(parent)
    , m_courseGroups(new CourseGroupsGroup(connection, this))
    , m_photoImport(new PhotoImportGroup(connection, this))
    , m_nationalCodes(new NationalCodesGroup(connection, this))
    , m_photoExport(new PhotoExportGroup(connection, this))
{
    auto *layout = new QVBoxLayout(this);
    for (OperationGroup *group : std::initializer_list<OperationGroup *> {
             m_courseGroups, m_photoImport, m_nationalCodes, m_photoExport }) {
        layout->addWidget(group);
        connect(group, &OperationGroup::statusMessage, this, &OtherFacilitiesTab::statusMessage);
    }
    layout->addStretch();
}

void OtherFacilitiesTab::setContext(const WorkingContext &context)
{
    m_courseGroups->setContext(context);
    m_photoImport->setContext(context);
    m_nationalCodes->setContext(context);
    m_photoExport->setContext(context);
}

} // namespace sabt
