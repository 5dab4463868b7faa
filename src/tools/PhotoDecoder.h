#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

namespace sabt {

// Photos larger than this are refused from their header, before any pixel is
// decoded: a photo of that size would need gigabytes in some decoders.
inline constexpr std::int64_t kMaxPhotoPixels = 100'000'000;

// A JPEG brought to the stored photo size by the nearest-pixel rule.
struct DecodedPhoto {
    enum class Problem { None, Unreadable, TooLarge };

    Problem problem = Problem::None;
    QSize sourceSize; // as the header gives it; empty when unreadable
    QImage image; // kPhotoWidth x kPhotoHeight, RGB888; null on a problem
};

// Decodes the JPEG in data and keeps only the pixels the nearest-pixel rule
// picks, each exactly the pixel a full decode gives (accurate integer DCT,
// smooth chroma upsampling): the scanlines no target row needs are skipped,
// and no picture of the full size is ever held. Empty, truncated or damaged
// data (any warning of the decoder counts) is unreadable; a header of more
// than kMaxPhotoPixels pixels is too large. Safe to call from any thread.
DecodedPhoto decodePhoto(const unsigned char *data, std::size_t size);

} // namespace sabt
