#pragma once

#include "changelog/OperationGroup.h"
#include "schooldb/WorkingContext.h"

class QLabel;
class QPushButton;

namespace sabt {

class CodeComboWidget;
class NumberSpinWidget;

// The course-group transfer: the source year (se2, with the following year
// beside it in sallbl2) and period (doreha2), and the button that copies the
// source period's course groups into the current period. The source starts
// as the year before the current one and the current period whenever a
// school database (not a companion) is opened, and then follows the user's
// changes. A Niro school only; for another kind the button is disabled, its
// tooltip saying why.
class CourseGroupsGroup : public OperationGroup {
    Q_OBJECT
public:
    explicit CourseGroupsGroup(ConnectionSource connection, QWidget *parent = nullptr);

    // A context arrives when a database has been opened.
    void setContext(const WorkingContext &context);
    // The source year and period as the group holds them.
    int timeyear2() const { return m_context.timeyear2; }
    int timedore2() const { return m_context.timedore2; }

private:
    void enableForKind();
    void se2Change();
    void doreha2Change();
    void Button1Click();
    // The code of the period box's entry; throws when its text is no entry's.
    int chosenPeriod() const;

    WorkingContext m_context;
    NumberSpinWidget *m_se2;
    QLabel *m_sallbl2;
    CodeComboWidget *m_doreha2;
    QPushButton *m_Button1;
};

} // namespace sabt
