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

// JPEGs that TurboJPEG does not write, by libjpeg itself, of a noise picture.
enum class JpegKind {
    Arithmetic, // YCbCr, arithmetic-coded
    Cmyk, // plain CMYK, no Adobe marker
    AdobeCmyk, // CMYK with Adobe's marker: the inverted form
    Ycck, // YCCK, which always carries Adobe's marker
    Progressive, // YCbCr 4:2:0, progressive, libjpeg's usual scans
};
QByteArray libjpegOf(int width, int height, JpegKind kind, unsigned seed = 1);

// A grey progressive JPEG of 8 x 8 pixels in exactly that many scans (2 to
// 127): the DC scan, then the 63 AC coefficients in scans of their own,
// halved in two steps of successive approximation as more scans are asked.
QByteArray jpegWithScans(int scans);

// The plain reference for a four-channel JPEG: decoded whole by TurboJPEG as
// CMYK and made RGB by the usual rule (inverted: Adobe's form).
QImage fullDecodeCmyk(const QByteArray &jpeg, bool inverted);

// A noise JPEG of that size (4:2:0, quality 90).
QByteArray noiseJpeg(int width, int height, unsigned seed = 1);

// The plain reference: the whole JPEG decoded in one go by TurboJPEG, RGB888.
QImage fullDecode(const QByteArray &jpeg);

// The stored photo size picked out of a full picture by the nearest-pixel
// rule, computed the plain way: round to nearest, halves to even, in double.
QImage pickNearest(const QImage &full);

// A small JPEG whose frame header claims width x height pixels; progressive
// and in 4:4:4 when asked.
QByteArray jpegClaimingSize(int width, int height, bool progressive = false);

// Writes bytes to path, creating or replacing the file.
void writeFile(const QString &path, const QByteArray &bytes);
// The bytes of a regular file (or a link to one); empty for anything else.
QByteArray readFile(const QString &path);

} // namespace sabt::test
