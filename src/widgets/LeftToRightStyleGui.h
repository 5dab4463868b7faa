#pragma once

#include <QProxyStyle>

namespace sabt {

// A style for a control of a right-to-left window that shows a path or a
// name: its text is laid out left to right whatever its first character.
// Qt draws a plain item text in the direction of the application, so that a
// path "/a/b" in a left-to-right control of a right-to-left window reads
// "a/b/". Set on the control; the rest of its look is the platform's.
class LeftToRightStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
        const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

} // namespace sabt
