#include "CodeComboWidget.h"

namespace sabt {

CodeComboWidget::CodeComboWidget(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // Long entries (some states) must not widen the form; the list shows them whole.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
}

void CodeComboWidget::setCodeList(const codes::CodeList &list)
{
    clear();
    for (const codes::CodeEntry &entry : list)
        addItem(entry.text, entry.code);
    setCurrentIndex(-1);
}

std::optional<int> CodeComboWidget::code() const
{
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().toInt();
}

void CodeComboWidget::setCode(std::optional<int> code)
{
    setCurrentIndex(code ? findData(*code) : -1);
}

} // namespace sabt
