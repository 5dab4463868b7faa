#pragma once

#include "changelog/OperationGroup.h"
#include "schooldb/WorkingContext.h"

class QPushButton;

namespace sabt {

// The photo import: a three-line label and one button that asks for a folder
// and stores the photos found in it, with a progress dialog (Cancel between
// two files) and a one-line result in the status bar.
class PhotoImportGroup : public OperationGroup {
    Q_OBJECT
public:
    explicit PhotoImportGroup(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const WorkingContext &context) { m_context = context; }

private:
    void Button6Click();

    WorkingContext m_context;
    QPushButton *m_Button6;
};

} // namespace sabt
