#pragma once

#include <QLocale>
#include <QProxyStyle>

namespace sabt {

// The program's look on top of the platform's style, applied to every widget
// as it is polished:
//  - hints stay visible for 50 seconds;
//  - number boxes show the digits 0-9 without group separators, although the
//    program's locale is Persian (whose own digits are ۰-۹);
//  - labels keep room at their aligned edge for letters that reach past
//    their width;
//  - layouts keep narrow margins and spacing, so that the window's forms fit
//    its size with their captions at the height Titr needs.
class ProgramStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int hintDurationMs = 50000;

    // The locale number boxes show their values in.
    static QLocale numberLocale();

    static constexpr int layoutMargin = 6;
    static constexpr int layoutSpacing = 4;

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
};

} // namespace sabt
