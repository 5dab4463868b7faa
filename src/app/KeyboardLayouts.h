#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtCore/qnamespace.h>
#include <optional>

namespace sabt {

enum class KeyboardLayout { UsEnglish, Persian };

// The layout a control gets when it receives the focus: Persian for a control
// that reads right to left, US English for one that reads left to right.
KeyboardLayout keyboardLayoutFor(Qt::LayoutDirection direction);

// The layouts configured on an X server, from its root window's
// _XKB_RULES_NAMES property (rules, model, layouts, variants, options, each
// ended by a NUL): "us,ir" gives {"us", "ir"}, in group order.
QStringList xkbLayoutsFromRulesNames(const QByteArray &property);

// The XKB group that holds a layout, but only when the user has both a US
// English ("us") and a Persian ("ir") layout configured; otherwise none, and
// the keyboard is left alone.
std::optional<int> xkbGroupFor(KeyboardLayout layout, const QStringList &configuredLayouts);

} // namespace sabt
