#pragma once

#include <QByteArray>
#include <QImage>

namespace sabt {

// The quality every imported photo is stored with.
inline constexpr int kPhotoQuality = 80;

// The picture as a baseline JPEG of that quality with 4:2:0 chroma: the plain
// bytes of a JPEG file. Throws sabt::Error when the encoder fails. Safe to
// call from any thread.
QByteArray encodeJpeg(const QImage &image, int quality = kPhotoQuality);

} // namespace sabt
