#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace sabt::test {

// Pictures for the photo tests. Noise, so that a pixel taken from the
// neighbouring column or row shows.
QImage noiseImage(int width, int height, unsigned seed = 1);

// The picture as a JPEG by libjpeg-turbo: TJSAMP_* chroma subsampling, and
// with progressive a progressive JPEG.
QByteArray jpegOf(const QImage &image, int subsampling, int quality = 95, bool progressive = false);

// A noise JPEG of that size (4:2:0, quality 90).
QByteArray noiseJpeg(int width, int height, unsigned seed = 1);

// The plain reference: the whole JPEG decoded in one go by TurboJPEG, RGB888.
QImage fullDecode(const QByteArray &jpeg);

// The stored photo size picked out of a full picture by the nearest-pixel
// rule, computed the plain way: round to nearest, halves to even, in double.
QImage pickNearest(const QImage &full);

// A small JPEG whose frame header claims width x height pixels.
QByteArray jpegClaimingSize(int width, int height);

// Writes bytes to path, creating or replacing the file.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

} // namespace sabt::test
