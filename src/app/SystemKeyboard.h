#pragma once

#include "KeyboardLayouts.h"

#include <memory>

namespace sabt {

// Switches the system's keyboard layout for this program's input.
//  - Windows: loads the layouts "00000409" (US English) and "00000429"
//    (Persian) and activates one of them.
//  - X11: locks the XKB group of the layout, when the user has both a US and
//    a Persian layout configured (libX11 is loaded at run time).
//  - Elsewhere, or without both layouts: does nothing.
class SystemKeyboard {
public:
    SystemKeyboard();
    ~SystemKeyboard();
    SystemKeyboard(const SystemKeyboard &) = delete;
    SystemKeyboard &operator=(const SystemKeyboard &) = delete;

    bool canSwitch() const;
    void activate(KeyboardLayout layout);

    class Backend;

private:
    std::unique_ptr<Backend> m_backend;
};

} // namespace sabt
