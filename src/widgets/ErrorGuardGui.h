#pragma once

#include <exception>
#include <utility>

class QWidget;

namespace sabt {

// Shows an error's text in an error box: sabt::Error's message, or the text
// of any other exception.
void showError(QWidget *parent, const std::exception &error);

// The program's error display: every widget handler runs inside guard(). An
// exception ends the handler where it was thrown and its text is shown in a
// message box over parent. Returns whether the handler ran to its end.
template <typename Handler> bool guard(QWidget *parent, Handler &&handler)
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception &error) {
        showError(parent, error);
        return false;
    }
}

} // namespace sabt
