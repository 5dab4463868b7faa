#include "ProgramStyleGui.h"

#include <QAbstractSpinBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QtMath>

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
    // Titr's letters reach past their width (د by a pixel and more); a label
    // without an indent of its own keeps that much room at its aligned edge,
    // so that the first letter of its line is not cut off.
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->indent() < 0) {
        const QFontMetricsF metrics(label->font());
        label->setIndent(qCeil(qMax(0.0, -qMin(metrics.minLeftBearing(), metrics.minRightBearing()))));
    }
}

int ProgramStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
        return layoutMargin;
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        return layoutSpacing;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

} // namespace sabt
