#include "NumberSpinWidget.h"

#include "schooldb/InputText.h"

namespace sabt {

// Each digit is one character either way, so the cursor stays where it was.
QValidator::State NumberSpinWidget::validate(QString &input, int &pos) const
{
    input = toAsciiDigits(input);
    return QSpinBox::validate(input, pos);
}

int NumberSpinWidget::valueFromText(const QString &text) const
{
    return QSpinBox::valueFromText(toAsciiDigits(text));
}

} // namespace sabt
