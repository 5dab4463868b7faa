#include "KeyboardSwitcherGui.h"

#include <QApplication>
#include <QWidget>

namespace sabt {

KeyboardSwitcher::KeyboardSwitcher(Activate activate, QObject *parent)
    : QObject(parent)
    , m_activate(std::move(activate))
{
    connect(qApp, &QApplication::focusChanged, this, &KeyboardSwitcher::focusChanged);
}

std::optional<KeyboardLayout> KeyboardSwitcher::layoutFor(const QWidget *focused)
{
    if (!focused)
        return std::nullopt;
    return keyboardLayoutFor(focused->layoutDirection());
}

void KeyboardSwitcher::focusChanged(QWidget *, QWidget *now)
{
    if (const std::optional<KeyboardLayout> layout = layoutFor(now))
        m_activate(*layout);
}

} // namespace sabt
