#pragma once

#include "CorrectionGroup.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sabt {

class NumberSpinWidget;

// The period removal: a year and one of the six periods, the code with its
// student's name on the enter button, and the remove button, which checks
// the name first.
class PeriodRemovalGroup : public CorrectionGroup {
    Q_OBJECT
public:
    PeriodRemovalGroup(ConnectionSource connection, QString &stdcod, QWidget *parent = nullptr);

    // The chosen year and period as the handlers keep them.
    const QString &sals() const { return m_sals; }
    const QString &dores() const { return m_dores; }

private:
    void RzSpinEdit1Change();
    void Button5Click();
    void Button3Click();

    QString m_sals = QStringLiteral("91");
    QString m_dores = QStringLiteral("1");
    NumberSpinWidget *m_RzSpinEdit1;
    QLineEdit *m_hazfstuedt2;
    QPushButton *m_Button5;
    QLabel *m_Label33;
    QPushButton *m_Button3;
};

} // namespace sabt
