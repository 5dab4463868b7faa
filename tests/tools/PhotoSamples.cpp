#include "PhotoSamples.h"

#include "tools/PhotoResampler.h"

#include <QFile>
#include <QTest>
#include <cmath>
#include <memory>
#include <random>
#include <turbojpeg.h>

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

QByteArray jpegClaimingSize(int width, int height)
{
    QByteArray jpeg = noiseJpeg(16, 16);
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

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace sabt::test
