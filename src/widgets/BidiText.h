#pragma once

#include <QString>

namespace sabt {

// Text from outside the program (a path, a file or table name, a code) set
// into a Persian sentence reads left to right inside it, never mirrored: it
// is put between the Unicode marks LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL
// ISOLATE.
QString leftToRight(const QString &text);

// The sentence with what stands between « and » isolated left to right, as
// the program's sentences quote paths and names.
QString withQuotesLeftToRight(const QString &sentence);

} // namespace sabt
