#pragma once

#include <QComboBox>
#include <QStringList>

namespace sabt {

// A combo box that tells when its list is about to drop down, so that the
// list can be filled at that moment.
class PopupComboWidget : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

    // Replaces the entries; the box keeps the text it shows and no entry is
    // chosen.
    void replaceEntries(const QStringList &entries);
    // The text of the entry chosen from the list, or empty text when the
    // text shown was typed.
    QString chosenText() const;

signals:
    void aboutToDropDown();
};

} // namespace sabt
