#include "PhotoFormat.h"

namespace sabt {

namespace {

bool startsWith(const QByteArray &bytes, qsizetype at, const char *prefix, qsizetype length)
{
    return bytes.mid(at, length) == QByteArray::fromRawData(prefix, length);
}

} // namespace

PhotoFormat photoFormat(const QByteArray &bytes)
{
    if (bytes.size() < 44)
        return PhotoFormat::None;
    if (startsWith(bytes, 0, "II", 2))
        return startsWith(bytes, 2, "\x2A\x00", 2) ? PhotoFormat::Tiff : PhotoFormat::None;
    if (startsWith(bytes, 0, "BM", 2))
        return PhotoFormat::Bitmap;
    if (startsWith(bytes, 0, "MM", 2))
        return startsWith(bytes, 2, "\x00\x2A", 2) ? PhotoFormat::Tiff : PhotoFormat::None;
    if (startsWith(bytes, 0, "\xFF\xD8", 2))
        return PhotoFormat::Jpeg;
    if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n", 8))
        return PhotoFormat::Png;
    if (startsWith(bytes, 0, "\xD7\xCD\xC6\x9A", 4))
        return PhotoFormat::Metafile;
    if (startsWith(bytes, 0, "\x01\x00\x00\x00", 4) && startsWith(bytes, 40, " EMF", 4))
        return PhotoFormat::EnhancedMetafile;
    if (startsWith(bytes, 0, "GIF", 3))
        return PhotoFormat::Gif;
    if (startsWith(bytes, 2, "\x01\x00", 2))
        return PhotoFormat::Icon;
    return PhotoFormat::None;
}

} // namespace sabt
