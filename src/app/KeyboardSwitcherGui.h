#pragma once

#include "KeyboardLayouts.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace sabt {

// Switches the keyboard layout whenever a control receives the input focus:
// Persian for a control that reads right to left, US English for one that
// reads left to right.
class KeyboardSwitcher : public QObject {
    Q_OBJECT
public:
    using Activate = std::function<void(KeyboardLayout)>;

    // Watches the application's focus and passes each choice to activate.
    explicit KeyboardSwitcher(Activate activate, QObject *parent = nullptr);

    // The layout for a control taking the focus; none for no control.
    static std::optional<KeyboardLayout> layoutFor(const QWidget *focused);

private:
    void focusChanged(QWidget *old, QWidget *now);

    Activate m_activate;
};

} // namespace sabt
