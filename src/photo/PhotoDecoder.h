#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

namespace sabt {

class DecodeBudget;
class PhotoInput;

// Photos larger than this are refused from their header, before any pixel is
// decoded: a photo of that size would need gigabytes in some decoders.
inline constexpr std::int64_t kMaxPhotoPixels = 100'000'000;
// The most memory one decode may take. A progressive JPEG (or any of several
// scans) keeps every coefficient of the picture until its last scan: 2 bytes
// a sample, 300 MB for 100 megapixels in 4:2:0. Above this limit it is too
// large, whatever its pixel count.
inline constexpr std::size_t kMaxDecodeMemory = 320u << 20;
// The memory all the decodes of one import may take together.
inline constexpr std::size_t kDecodeBudget = 512u << 20;
// More scans than this is no photo any camera or program writes; each scan
// of a progressive file is a pass over the whole picture.
inline constexpr int kMaxScans = 100;

// A JPEG brought to the stored photo size by the nearest-pixel rule.
struct DecodedPhoto {
    enum class Problem { None, Unreadable, TooLarge };

    Problem problem = Problem::None;
    QSize sourceSize; // as the header gives it; empty when unreadable
    QImage image; // kPhotoWidth x kPhotoHeight, RGB888; null on a problem
    // The JPEG's own bytes when they may be stored as they are: the picture
    // already measures kPhotoWidth x kPhotoHeight, and it is a baseline
    // Huffman JPEG (the one kind every reader opens) in YCbCr or grey with
    // nothing after its end marker. Empty otherwise: the image is to be
    // encoded again.
    QByteArray original;
};

// Decodes the JPEG that input gives and keeps only the pixels the
// nearest-pixel rule picks, each exactly the pixel a full decode gives
// (accurate integer DCT, smooth chroma upsampling; CMYK and YCCK converted to
// RGB, Adobe's inverted CMYK recognised by its marker): the scanlines no
// target row needs are skipped, and no picture of the full size is ever
// held. Empty, truncated or damaged data (any warning of the decoder about
// the pixels counts), or more than kMaxScans scans, is unreadable; a header
// of more than kMaxPhotoPixels pixels, or a picture that would need more than
// kMaxDecodeMemory, is too large. With a budget, the decode's memory is
// reserved from it before the pixels are decoded. Safe to call from any
// thread.
DecodedPhoto decodePhoto(PhotoInput &input, DecodeBudget *budget = nullptr);
// The same for a JPEG held in memory.
DecodedPhoto decodePhoto(const unsigned char *data, std::size_t size);

} // namespace sabt
