#pragma once

#include "CorrectionGroup.h"
#include "schooldb/WorkingContext.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sabt {

// The complete removal: the code, its student's name on the enter button,
// for Niro schools the choice of periods and personal data, and the remove
// button, which checks the name first.
class StudentRemovalGroup : public CorrectionGroup {
    Q_OBJECT
public:
    StudentRemovalGroup(ConnectionSource connection, QString &stdcod, QWidget *parent = nullptr);

    void setContext(const WorkingContext &context) { m_context = context; }

private:
    void Button9Click();
    void Button2Click();

    WorkingContext m_context;
    QLineEdit *m_hazfstuedt;
    QPushButton *m_Button9;
    QLabel *m_Label34;
    QCheckBox *m_fpr;
    QCheckBox *m_fmr;
    QCheckBox *m_eachstu;
    QPushButton *m_Button2;
};

} // namespace sabt
