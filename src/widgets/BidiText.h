#pragma once

#include <QString>

namespace sabt {

// Text from outside the program (a path, a file or table name, a code) set
// into a Persian sentence reads left to right inside it, never mirrored: it
// is put between the Unicode marks LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL
// ISOLATE.
QString leftToRight(const QString &text);

// The sentence as a right-to-left line shows it: what stands between « and »
// (the program's sentences quote paths and names so) isolated left to right,
// and so is every unquoted word of Latin letters and
// digits that holds a dot, hyphen, slash, backslash or colon (an extension
// ".sqlite3", a year range "96-97", a path without blanks), a full stop or
// colon that ends the word left outside. Without the isolates the bidi
// algorithm moves such a mark to the word's other end.
QString rightToLeftLine(const QString &sentence);

} // namespace sabt
