#pragma once

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace sabt {

// Enter (either key) on a focused push or tool button below root presses it,
// as Windows users expect; Space does so already. The buttons of dialogs have
// this from Qt. Buttons made after the call are left as they are.
void pressButtonsOnEnter(QWidget *root);

// A box where a code is typed: it selects its whole text whenever it takes
// the focus, by the mouse too, so that typing replaces the code it shows; and
// Enter in it presses button, when one is given and it is enabled.
void makeCodeBox(QLineEdit *box, QAbstractButton *button = nullptr);

} // namespace sabt
