#pragma once

#include <QSpinBox>

namespace sabt {

// A number box that takes the digits a Persian keyboard types: Persian
// (۰-۹) and Arabic-Indic (٠-٩) digits are read as the digits 0-9 and shown
// as them, as the program shows every number.
class NumberSpinWidget : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
};

} // namespace sabt
