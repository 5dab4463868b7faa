#pragma once

#include <QList>
#include <QString>

namespace sabt::codes {

// One entry of a combo box: the shown text and the code it stores.
struct CodeEntry {
    QString text;
    int code;
};
using CodeList = QList<CodeEntry>;

const CodeList &sex();
const CodeList &nationality();
const CodeList &religion();
const CodeList &grade();
const CodeList &period();        // doreha, doreha2
const CodeList &periodRemoval(); // the period list of the period removal
const CodeList &seri();          // birth certificate series, codes 1..43
// Student type and state lists for a school kind (0 and 3..6 share a list).
const CodeList &studentTypes(int kind);
const CodeList &studentStates(int kind);

// Position of the first entry carrying code, or -1 when none does.
int indexOfCode(const CodeList &list, int code);

} // namespace sabt::codes
