/*
 * Lets a combo box refill its list just before it opens, without losing the text on show.
 */
#include "PopupComboWidget.h"

#include <QSignalBlocker>

namespace sabt {

void PopupComboWidget::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

void PopupComboWidget::replaceEntries(const QStringList &entries)
{
    const QString shown = currentText();
    const QSignalBlocker blocker(this);
    clear();
    addItems(entries);
    // Adding to an emptied box can make the first entry current; this undoes it.
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(shown);
}

QString PopupComboWidget::chosenText() const
{
    const int index = currentIndex();
    if (index < 0 || itemText(index) != currentText())
        return {};
    return currentText();
}

} // namespace sabt
