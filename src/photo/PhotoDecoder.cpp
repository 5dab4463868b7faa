#include "PhotoDecoder.h"

#include "DecodeBudget.h"
#include "PhotoInput.h"
#include "PhotoResampler.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <vector>

namespace sabt {

namespace {

// The file is read in pieces of this size.
constexpr std::size_t kReadSize = 64 << 10;
// A file that may be stored as it is measures 160 x 190: its bytes are kept
// while they are read, up to this many. A larger one is encoded again.
constexpr qsizetype kMostKept = 4 << 20;

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

// A warning about the image data (a truncated file, a corrupt segment)
// means the decoder would go on with made-up pixels, so it ends the decode
// instead. Warnings about what does not touch the pixels (a newer JFIF
// revision, an unknown Adobe transform code, a bad colour profile, padding
// between two segments) are common in cameras' files and let pass.
void warningIsError(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    switch (info->err->msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_EXTRANEOUS_DATA:
        return;
    default:
        jumpOut(info);
    }
}

// What the decode works on. Everything with a destructor lives here, outside
// the function that may jump, so that a jump skips no destructor. The
// decoder finds it through its client_data.
struct Work {
    PhotoInput *input = nullptr;
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
    std::vector<unsigned char> buffer;
    bool atEnd = false; // the input gave all it has
    QByteArray kept; // the bytes read so far, while they may be stored as they are
    bool keeping = true;
    DecodeBudget::Reservation memory;
    std::vector<int> columns;
    std::vector<int> rows;
    std::vector<unsigned char> scanline;
    QImage image;
};

Work &workOf(j_decompress_ptr info)
{
    return *static_cast<Work *>(info->client_data);
}

void startSource(j_decompress_ptr) { }
void endSource(j_decompress_ptr) { }

boolean fillSource(j_decompress_ptr info)
{
    Work &work = workOf(info);
    std::int64_t got = work.atEnd ? 0 : work.input->read(work.buffer.data(), work.buffer.size());
    if (got <= 0) {
        // The file ended (or failed) before its end marker: the warning ends
        // the decode; the marker put in its place keeps the decoder sound.
        work.atEnd = true;
        WARNMS(info, JWRN_JPEG_EOF);
        work.buffer[0] = 0xFF;
        work.buffer[1] = JPEG_EOI;
        got = 2;
    } else if (work.keeping) {
        if (work.kept.size() + got > kMostKept) {
            work.keeping = false;
            work.kept = QByteArray();
        } else {
            work.kept.append(reinterpret_cast<const char *>(work.buffer.data()), static_cast<qsizetype>(got));
        }
    }
    work.source.next_input_byte = work.buffer.data();
    work.source.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    Work &work = workOf(info);
    if (count <= 0)
        return;
    auto left = static_cast<std::size_t>(count);
    while (left > work.source.bytes_in_buffer) {
        left -= work.source.bytes_in_buffer;
        work.source.bytes_in_buffer = 0;
        fillSource(info);
    }
    work.source.next_input_byte += left;
    work.source.bytes_in_buffer -= left;
}

// Each scan of a progressive file is a pass over the whole picture: a file
// of thousands of tiny scans would keep a worker busy for minutes.
void limitScans(j_common_ptr common)
{
    if (reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kMaxScans)
        ERREXIT(common, JERR_BAD_SCAN_SCRIPT);
}

// What the decode will hold, from the header: the coefficients of the whole
// picture when it comes in several scans (2 bytes a sample, in whole blocks
// of 8 x 8), and a few rows of samples of each component.
std::size_t memoryNeeded(jpeg_decompress_struct &info)
{
    std::size_t bytes = std::size_t(info.image_width) * std::size_t(info.num_components) * 64 + 2 * kReadSize;
    if (!jpeg_has_multiple_scans(&info))
        return bytes;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        const auto roundUp = [](std::size_t n, int multiple) {
            const auto m = static_cast<std::size_t>(std::max(multiple, 1));
            return (n + m - 1) / m * m;
        };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor)
            * roundUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
    }
    return bytes;
}

// The marker of the first frame header (FF C0 to FF CF, without C4, C8, CC),
// or 0 when bytes holds none.
int frameMarker(const QByteArray &bytes)
{
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<uchar>(bytes[at]) != 0xFF)
            return 0;
        const auto marker = static_cast<uchar>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        at += 2 + (static_cast<uchar>(bytes[at + 2]) << 8 | static_cast<uchar>(bytes[at + 3]));
    }
    return 0;
}

// One pixel of the decoder's output as RGB. CMYK comes from Adobe's
// programs inverted (0 is full ink); others write it plain.
inline void toRgb(const unsigned char *pixel, unsigned char *target, bool cmyk, bool inverted)
{
    if (!cmyk) {
        target[0] = pixel[0];
        target[1] = pixel[1];
        target[2] = pixel[2];
        return;
    }
    const int k = inverted ? pixel[3] : 255 - pixel[3];
    for (int i = 0; i < 3; ++i) {
        const int c = inverted ? pixel[i] : 255 - pixel[i];
        target[i] = static_cast<unsigned char>((c * k + 127) / 255);
    }
}

// The decode itself; a decoder error jumps out of it.
DecodedPhoto::Problem decodeRows(
    jpeg_decompress_struct &info, Work &work, DecodeBudget *budget, QSize &sourceSize, bool &storable)
{
    jpeg_read_header(&info, TRUE);
    sourceSize = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    if (std::int64_t(info.image_width) * info.image_height > kMaxPhotoPixels)
        return DecodedPhoto::Problem::TooLarge;
    const std::size_t memory = memoryNeeded(info);
    if (memory > kMaxDecodeMemory)
        return DecodedPhoto::Problem::TooLarge;
    if (sourceSize != QSize(kPhotoWidth, kPhotoHeight)) {
        work.keeping = false;
        work.kept = QByteArray();
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && info.saw_Adobe_marker;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (budget)
        work.memory = budget->reserve(memory);
    jpeg_start_decompress(&info);

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int stride = info.output_components;
    work.columns = nearestSources(width, kPhotoWidth);
    work.rows = nearestSources(height, kPhotoHeight);
    work.scanline.resize(static_cast<size_t>(width) * static_cast<size_t>(stride));
    work.image = QImage(kPhotoWidth, kPhotoHeight, QImage::Format_RGB888);
    JSAMPROW line = work.scanline.data();
    int lineHeld = -1;
    for (int y = 0; y < kPhotoHeight; ++y) {
        const int row = work.rows[static_cast<size_t>(y)];
        if (row != lineHeld) {
            const auto next = static_cast<int>(info.output_scanline);
            if (row > next)
                jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(row - next));
            jpeg_read_scanlines(&info, &line, 1);
            lineHeld = row;
        }
        unsigned char *target = work.image.scanLine(y);
        for (int x = 0; x < kPhotoWidth; ++x)
            toRgb(line + stride * work.columns[static_cast<size_t>(x)], target + 3 * x, cmyk, inverted);
    }
    // The rows below the last one picked are not needed; skipping them ends
    // the decode without reading their data.
    if (info.output_scanline < info.output_height)
        jpeg_skip_scanlines(&info, info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);

    const bool nothingAfterEnd
        = work.source.bytes_in_buffer == 0 && (work.atEnd || work.input->read(work.buffer.data(), 1) == 0);
    storable = work.keeping && nothingAfterEnd && !cmyk
        && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        && frameMarker(work.kept) == 0xC0;
    return DecodedPhoto::Problem::None;
}

// Runs the decode; returns the problem. The caller has created info. Nothing
// here changes after setjmp(): the work is done in decodeRows().
DecodedPhoto::Problem decodeInto(jpeg_decompress_struct &info, ErrorJump &errors, Work &work,
    DecodeBudget *budget, QSize &sourceSize, bool &storable)
{
    if (setjmp(errors.jump)) {
        // The memory limit, met while the picture's buffers were made.
        const int code = errors.manager.msg_code;
        return code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY
            ? DecodedPhoto::Problem::TooLarge
            : DecodedPhoto::Problem::Unreadable;
    }
    return decodeRows(info, work, budget, sourceSize, storable);
}

// A JPEG held in memory, given in pieces like a file.
class MemoryInput : public PhotoInput {
public:
    MemoryInput(const unsigned char *data, std::size_t size)
        : m_data(data)
        , m_left(size)
    { }

    std::int64_t read(unsigned char *buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, m_left);
        if (count > 0)
            std::memcpy(buffer, m_data, count);
        m_data += count;
        m_left -= count;
        return static_cast<std::int64_t>(count);
    }

private:
    const unsigned char *m_data;
    std::size_t m_left;
};

} // namespace

DecodedPhoto decodePhoto(PhotoInput &input, DecodeBudget *budget)
{
    DecodedPhoto photo;
    jpeg_decompress_struct info;
    ErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.emit_message = warningIsError;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = static_cast<long>(kMaxDecodeMemory);

    Work work;
    work.input = &input;
    work.buffer.resize(kReadSize);
    work.source.init_source = startSource;
    work.source.fill_input_buffer = fillSource;
    work.source.skip_input_data = skipSource;
    work.source.resync_to_restart = jpeg_resync_to_restart;
    work.source.term_source = endSource;
    work.progress.progress_monitor = limitScans;
    info.client_data = &work;
    info.src = &work.source;
    info.progress = &work.progress;

    bool storable = false;
    photo.problem = decodeInto(info, errors, work, budget, photo.sourceSize, storable);
    jpeg_destroy_decompress(&info);
    if (photo.problem == DecodedPhoto::Problem::None) {
        photo.image = std::move(work.image);
        if (storable)
            photo.original = std::move(work.kept);
    }
    return photo;
}

DecodedPhoto decodePhoto(const unsigned char *data, std::size_t size)
{
    MemoryInput input(data, size);
    return decodePhoto(input);
}

} // namespace sabt
