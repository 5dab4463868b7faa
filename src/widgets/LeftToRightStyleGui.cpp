/*
 * Draws item text left to right by clearing the opposite flag before setting its own, so the two
 * never conflict.
 */
#include "LeftToRightStyleGui.h"

namespace sabt {

void LeftToRightStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
    bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, (flags & ~Qt::TextForceRightToLeft) | Qt::TextForceLeftToRight,
        palette, enabled, text, textRole);
}

} // namespace sabt
