#pragma once

#include "schooldb/CodeLists.h"

#include <QComboBox>
#include <optional>

namespace sabt {

// A drop-down list whose entries carry a stored code besides their text.
// A stored code is shown by choosing the first entry carrying it; when no
// entry does, nothing is chosen and the box shows nothing. Choosing from code
// emits no activated(), so handlers tied to activated() run on the user's
// choices only. A chosen text too long for the box is shown cut with an
// ellipsis, and whole in the box's tooltip.
class CodeComboWidget : public QComboBox {
    Q_OBJECT
public:
    explicit CodeComboWidget(QWidget *parent = nullptr);

    // Replaces the entries; afterwards no entry is chosen.
    void setCodeList(const codes::CodeList &list);

    // The code of the chosen entry; none when nothing is chosen. In an
    // editable box, the code of the first entry whose text is the one shown;
    // none when the typed text is no entry's.
    std::optional<int> code() const;
    void setCode(std::optional<int> code);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace sabt
