#include "PhotoDecoder.h"

#include "PhotoResampler.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
#include <vector>

namespace sabt {

namespace {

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
// the function that may jump, so that a jump skips no destructor.
struct Work {
    std::vector<int> columns;
    std::vector<int> rows;
    std::vector<unsigned char> scanline;
    QImage image;
};

// The decode itself; a decoder error jumps out of it.
DecodedPhoto::Problem decodeRows(
    jpeg_decompress_struct &info, const unsigned char *data, std::size_t size, Work &work, QSize &sourceSize)
{
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    sourceSize = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    if (std::int64_t(info.image_width) * info.image_height > kMaxPhotoPixels)
        return DecodedPhoto::Problem::TooLarge;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    work.columns = nearestSources(width, kPhotoWidth);
    work.rows = nearestSources(height, kPhotoHeight);
    work.scanline.resize(static_cast<size_t>(width) * 3);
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
        for (int x = 0; x < kPhotoWidth; ++x) {
            const unsigned char *pixel = line + 3 * work.columns[static_cast<size_t>(x)];
            target[3 * x] = pixel[0];
            target[3 * x + 1] = pixel[1];
            target[3 * x + 2] = pixel[2];
        }
    }
    // The rows below the last one picked are not needed; skipping them ends
    // the decode without reading their data.
    if (info.output_scanline < info.output_height)
        jpeg_skip_scanlines(&info, info.output_height - info.output_scanline);
    jpeg_finish_decompress(&info);
    return DecodedPhoto::Problem::None;
}

// Runs the decode; returns the problem. The caller has created info. Nothing
// here changes after setjmp(): the work is done in decodeRows().
DecodedPhoto::Problem decodeInto(jpeg_decompress_struct &info, ErrorJump &errors, const unsigned char *data,
    std::size_t size, Work &work, QSize &sourceSize)
{
    if (setjmp(errors.jump))
        return DecodedPhoto::Problem::Unreadable;
    return decodeRows(info, data, size, work, sourceSize);
}

} // namespace

DecodedPhoto decodePhoto(const unsigned char *data, std::size_t size)
{
    DecodedPhoto photo;
    if (size == 0) {
        photo.problem = DecodedPhoto::Problem::Unreadable;
        return photo;
    }
    jpeg_decompress_struct info;
    ErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOut;
    errors.manager.emit_message = warningIsError;
    jpeg_create_decompress(&info);
    Work work;
    photo.problem = decodeInto(info, errors, data, size, work, photo.sourceSize);
    jpeg_destroy_decompress(&info);
    if (photo.problem == DecodedPhoto::Problem::None)
        photo.image = std::move(work.image);
    return photo;
}

} // namespace sabt
