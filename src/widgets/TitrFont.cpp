/*
 * Builds the caption font, widening it when Qt reports no descent but the font's table does.
 */
#include "TitrFont.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QtEndian>

namespace sabt {

namespace {

// The descent the font's horizontal header gives for its size, in pixels.
qreal headerDescent(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray hhea = raw.fontTable("hhea");
    // Eight bytes are enough to hold the two-byte descender at offset 6.
    if (!raw.isValid() || hhea.size() < 8 || raw.unitsPerEm() <= 0)
        return 0;
    const qint16 descender = qFromBigEndian<qint16>(hhea.constData() + 6);
    // Below the baseline is negative: -400 of 2000 units at 16 pixels gives 3.2.
    return -descender * raw.pixelSize() / raw.unitsPerEm();
}

} // namespace

QFont titrFont(int pixels, bool bold)
{
    QFont font;
    font.setFamilies({ QStringLiteral("B Titr"), QStringLiteral("Titr") });
    font.setPixelSize(pixels);
    font.setBold(bold);
    if (QFontMetricsF(font).descent() < 1 && headerDescent(font) >= 1)
        font.setStretch(105);
    return font;
}

} // namespace sabt
