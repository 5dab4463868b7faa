#include "ProgramStyleGui.h"

#include <QAbstractSpinBox>

namespace sabt {

QLocale ProgramStyle::numberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

void ProgramStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    widget->setToolTipDuration(hintDurationMs);
    if (qobject_cast<QAbstractSpinBox *>(widget))
        widget->setLocale(numberLocale());
}

} // namespace sabt
