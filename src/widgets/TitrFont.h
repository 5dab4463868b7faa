#pragma once

#include <QFont>

namespace sabt {

// The font of the program's Persian captions: "B Titr" (on Linux the Titr
// of fonts-farsiweb) at a size in pixels.
//
// Titr carries bitmaps of its letters for 11 to 16 pixels whose line metrics
// are empty: with them Qt lays a line out as the pixel size high with no room
// below the baseline, and the lower parts of ر ن ی ج ز fall outside their
// line. Where Qt reads no descent although the font's own table gives one,
// the font is asked 5% wider, a size no bitmap has: its outlines are drawn,
// and lines are laid out with the font's own ascent and descent.
QFont titrFont(int pixels, bool bold = false);

} // namespace sabt
