#pragma once

#include <QByteArray>

namespace sabt {

// The picture formats a stored photo is recognised as.
enum class PhotoFormat { None, Bitmap, Jpeg, Tiff, Png, Metafile, EnhancedMetafile, Gif, Icon };

// The format of a stored photo, told from its first bytes by fixed rules in a
// fixed order; None for fewer than 44 bytes and for anything no rule names.
PhotoFormat photoFormat(const QByteArray &bytes);

} // namespace sabt
