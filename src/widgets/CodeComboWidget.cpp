#include "CodeComboWidget.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace sabt {

CodeComboWidget::CodeComboWidget(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    // Long entries (some states) must not widen the form; the list shows them whole.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { setToolTip(currentText()); });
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
    const int index = isEditable() ? findText(currentText()) : currentIndex();
    if (index < 0)
        return std::nullopt;
    return itemData(index).toInt();
}

void CodeComboWidget::setCode(std::optional<int> code)
{
    setCurrentIndex(code ? findData(*code) : -1);
}

// As QComboBox paints itself, but a text wider than the field ends in an
// ellipsis instead of being cut off: several states share their first words
// ("فارغ التحصيل ..."), and a cut one would read as another state.
void CodeComboWidget::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace sabt
