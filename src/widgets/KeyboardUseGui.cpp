/*
 * Adds Enter and focus behaviour to existing widgets through event filters, with no need to
 * subclass them. EnterPresses turns Enter on a button into a click; SelectOnFocus selects a box's
 * text once it has the focus. Each filter is a child of the widget it was made for and is deleted
 * with it.
 */
#include "KeyboardUseGui.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace sabt {

namespace {

bool isEnter(const QKeyEvent &key)
{
    // Qt marks the keypad's Enter with KeypadModifier, so that one is ignored; Ctrl, Shift or Alt
    // still rules the key out.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isEnter(*static_cast<QKeyEvent *>(event)))
            return false;
        // The cast holds because pressButtonsOnEnter() installs this filter on buttons alone.
        auto *button = static_cast<QAbstractButton *>(watched);
        if (button->isEnabled())
            button->click();
        // The press is consumed, so neither the button nor its parents handle the same Enter
        // again.
        return true;
    }
};

// A press of the mouse places the cursor after the box has taken the focus,
// so the whole text is selected once that press has been handled.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Coming back to the window or closing a popup leaves the user's cursor and selection
            // as they were.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, watched, [box = static_cast<QLineEdit *>(watched)] {
                    // The focus may have moved on before the timer fires. With watched as its
                    // context, the call is dropped if the box is gone.
                    if (box->hasFocus())
                        box->selectAll();
                });
        }
        return false;
    }
};

} // namespace

void pressButtonsOnEnter(QWidget *root)
{
    auto *filter = new EnterPresses(root);
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button))
            button->installEventFilter(filter);
    }
}

void makeCodeBox(QLineEdit *box, QAbstractButton *button)
{
    box->installEventFilter(new SelectOnFocus(box));
    if (!button)
        return;
    // With button as the context, the connection ends when the button is deleted.
    QObject::connect(box, &QLineEdit::returnPressed, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

} // namespace sabt
