#pragma once

#include "changelog/OperationGroup.h"
#include "schooldb/WorkingContext.h"

class QPushButton;

namespace sabt {

// The photo export: one button that asks for a folder, opening at the
// program's folder, and writes every stored photo into it, with a progress
// dialog (Cancel between two photos) and a one-line result in the status bar.
class PhotoExportGroup : public OperationGroup {
    Q_OBJECT
public:
    explicit PhotoExportGroup(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const WorkingContext &context) { m_context = context; }

private:
    void Button8Click();

    WorkingContext m_context;
    QPushButton *m_Button8;
};

} // namespace sabt
