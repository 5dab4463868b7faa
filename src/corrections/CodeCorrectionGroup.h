#pragma once

#include "CorrectionGroup.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace sabt {

// The code correction: the incorrect code (its student's name shown at every
// change), the correct code, and the button that merges the first into the
// second after the name check.
class CodeCorrectionGroup : public CorrectionGroup {
    Q_OBJECT
public:
    CodeCorrectionGroup(ConnectionSource connection, QString &stdcod, QWidget *parent = nullptr);

private:
    void incorrectedtChange();
    void Button10Click();

    QLineEdit *m_incorrectedt;
    QLineEdit *m_correctedt;
    QLabel *m_Label11;
    QPushButton *m_Button10;
};

} // namespace sabt
