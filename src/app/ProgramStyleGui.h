#pragma once

#include <QLocale>
#include <QProxyStyle>

namespace sabt {

// The program's look on top of the platform's style, applied to every widget
// as it is polished:
//  - hints stay visible for 50 seconds;
//  - number boxes show the digits 0-9 without group separators, although the
//    program's locale is Persian (whose own digits are ۰-۹).
class ProgramStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int hintDurationMs = 50000;

    // The locale number boxes show their values in.
    static QLocale numberLocale();

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
};

} // namespace sabt
