#pragma once

#include "changelog/OperationGroup.h"
#include "schooldb/WorkingContext.h"

class QPushButton;

namespace sabt {

// The conversion of the current period's student codes to national codes:
// one button, a progress dialog with Cancel between two students, and a
// one-line result in the status bar.
class NationalCodesGroup : public OperationGroup {
    Q_OBJECT
public:
    explicit NationalCodesGroup(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const WorkingContext &context) { m_context = context; }

private:
    void Button7Click();

    WorkingContext m_context;
    QPushButton *m_Button7;
};

} // namespace sabt
