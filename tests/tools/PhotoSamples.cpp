#include "PhotoSamples.h"

#include "photo/PhotoResampler.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <random>
#include <turbojpeg.h>
#include <vector>

namespace sabt::test {

QImage noiseImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width * 3; ++x)
            line[x] = static_cast<uchar>(random() & 0xFF);
    }
    return image;
}

QByteArray jpegOf(const QImage &image, int subsampling, int quality, bool progressive)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
            rgb.height(), TJPF_RGB, &jpeg, &size, subsampling, quality, progressive ? TJFLAG_PROGRESSIVE : 0)
        != 0)
        qFatal("cannot encode a test JPEG: %s", tjGetErrorStr2(handle.get()));
    QByteArray bytes(reinterpret_cast<const char *>(jpeg), static_cast<qsizetype>(size));
    tjFree(jpeg);
    return bytes;
}

QByteArray noiseJpeg(int width, int height, unsigned seed)
{
    return jpegOf(noiseImage(width, height, seed), TJSAMP_420, 90);
}

QImage fullDecode(const QByteArray &jpeg)
{
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colours) != 0)
        qFatal("cannot read a test JPEG: %s", tjGetErrorStr2(handle.get()));
    QImage image(width, height, QImage::Format_RGB888);
    if (tjDecompress2(handle.get(), data, size, image.bits(), width, static_cast<int>(image.bytesPerLine()),
            height, TJPF_RGB, 0)
        != 0)
        qFatal("cannot decode a test JPEG: %s", tjGetErrorStr2(handle.get()));
    return image;
}

QImage pickNearest(const QImage &full)
{
    const auto pick = [](int i, int source, int target) {
        const double exact = double(i) * source / target;
        return std::min(static_cast<int>(std::nearbyint(exact)), source - 1);
    };
    QImage picked(kPhotoWidth, kPhotoHeight, QImage::Format_RGB888);
    for (int y = 0; y < kPhotoHeight; ++y) {
        const int row = pick(y, full.height(), kPhotoHeight);
        for (int x = 0; x < kPhotoWidth; ++x)
            picked.setPixel(x, y, full.pixel(pick(x, full.width(), kPhotoWidth), row));
    }
    return picked;
}

QByteArray jpegClaimingSize(int width, int height, bool progressive)
{
    QByteArray jpeg = progressive ? jpegOf(noiseImage(16, 16), TJSAMP_444, 90, true) : noiseJpeg(16, 16);
    // Walk the marker segments to the frame header: FF Cn, length, precision,
    // height, width.
    qsizetype at = 2;
    while (at + 4 < jpeg.size()) {
        const auto marker = static_cast<uchar>(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            return jpeg;
        }
        at += 2 + (static_cast<uchar>(jpeg[at + 2]) << 8 | static_cast<uchar>(jpeg[at + 3]));
    }
    qFatal("no frame header in a test JPEG");
}

namespace {

// libjpeg's compressor writing into memory, with its defaults for the input.
class Compressor {
public:
    Compressor(int width, int height, int components, J_COLOR_SPACE space)
    {
        m_info.err = jpeg_std_error(&m_errors);
        jpeg_create_compress(&m_info);
        jpeg_mem_dest(&m_info, &m_out, &m_size);
        m_info.image_width = JDIMENSION(width);
        m_info.image_height = JDIMENSION(height);
        m_info.input_components = components;
        m_info.in_color_space = space;
        jpeg_set_defaults(&m_info);
        jpeg_set_quality(&m_info, 90, TRUE);
    }
    ~Compressor()
    {
        jpeg_destroy_compress(&m_info);
        free(m_out);
    }
    jpeg_compress_struct &info() { return m_info; }

    QByteArray compress(const std::vector<unsigned char> &samples)
    {
        jpeg_start_compress(&m_info, TRUE);
        const size_t stride = size_t(m_info.image_width) * size_t(m_info.input_components);
        while (m_info.next_scanline < m_info.image_height) {
            auto *row = const_cast<JSAMPROW>(samples.data() + stride * m_info.next_scanline);
            jpeg_write_scanlines(&m_info, &row, 1);
        }
        jpeg_finish_compress(&m_info);
        return QByteArray(reinterpret_cast<const char *>(m_out), qsizetype(m_size));
    }

private:
    jpeg_compress_struct m_info {};
    jpeg_error_mgr m_errors {};
    unsigned char *m_out = nullptr;
    unsigned long m_size = 0;
};

std::vector<unsigned char> noiseSamples(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> samples(count);
    for (unsigned char &sample : samples)
        sample = static_cast<unsigned char>(random() & 0xFF);
    return samples;
}

} // namespace

QByteArray libjpegOf(int width, int height, JpegKind kind, unsigned seed)
{
    const bool fourChannels = kind == JpegKind::Cmyk || kind == JpegKind::AdobeCmyk || kind == JpegKind::Ycck;
    const int components = fourChannels ? 4 : 3;
    Compressor compressor(width, height, components, fourChannels ? JCS_CMYK : JCS_RGB);
    jpeg_compress_struct &info = compressor.info();
    switch (kind) {
    case JpegKind::Arithmetic:
        info.arith_code = TRUE;
        break;
    case JpegKind::Cmyk:
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = FALSE;
        break;
    case JpegKind::AdobeCmyk:
        jpeg_set_colorspace(&info, JCS_CMYK);
        info.write_Adobe_marker = TRUE;
        break;
    case JpegKind::Ycck:
        jpeg_set_colorspace(&info, JCS_YCCK);
        break;
    case JpegKind::Progressive:
        jpeg_simple_progression(&info);
        break;
    }
    return compressor.compress(noiseSamples(size_t(width) * size_t(height) * size_t(components), seed));
}

QByteArray jpegWithScans(int scans)
{
    Compressor compressor(8, 8, 1, JCS_GRAYSCALE);
    jpeg_compress_struct &info = compressor.info();
    std::vector<jpeg_scan_info> script;
    const auto add = [&](int ss, int se, int ah, int al) {
        jpeg_scan_info scan {};
        scan.comps_in_scan = 1;
        scan.component_index[0] = 0;
        scan.Ss = ss;
        scan.Se = se;
        scan.Ah = ah;
        scan.Al = al;
        script.push_back(scan);
    };
    // Up to 64 scans: AC coefficients in scans of their own, the rest in the
    // last one. Beyond: every AC coefficient in a scan of its own, and some
    // in two (first their upper bits, then their last one).
    add(0, 0, 0, 0);
    const int split = std::clamp(scans - 64, 0, 63);
    int coefficient = 1;
    for (int i = 0; i < split; ++i, ++coefficient) {
        add(coefficient, coefficient, 0, 1);
        add(coefficient, coefficient, 1, 0);
    }
    if (scans > 64) {
        for (; coefficient <= 63; ++coefficient)
            add(coefficient, coefficient, 0, 0);
    } else {
        for (int i = 0; i < scans - 2; ++i, ++coefficient)
            add(coefficient, coefficient, 0, 0);
        add(coefficient, 63, 0, 0);
    }
    if (int(script.size()) != scans)
        qFatal("cannot make a JPEG of %d scans", scans);
    info.scan_info = script.data();
    info.num_scans = int(script.size());
    return compressor.compress(noiseSamples(64, 3));
}

QImage fullDecodeCmyk(const QByteArray &jpeg, bool inverted)
{
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colours = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colours) != 0)
        qFatal("cannot read a test JPEG: %s", tjGetErrorStr2(handle.get()));
    std::vector<unsigned char> cmyk(size_t(width) * size_t(height) * 4);
    if (tjDecompress2(handle.get(), data, size, cmyk.data(), width, width * 4, height, TJPF_CMYK, 0) != 0)
        qFatal("cannot decode a test JPEG: %s", tjGetErrorStr2(handle.get()));
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char *p = cmyk.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const double k = inverted ? p[3] : 255 - p[3];
            int rgb[3];
            for (int i = 0; i < 3; ++i)
                rgb[i] = int(std::lround((inverted ? p[i] : 255 - p[i]) * k / 255.0));
            image.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    }
    return image;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    // A pipe would block the test.
    if (!QFileInfo(path).isFile())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace sabt::test
