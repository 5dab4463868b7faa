#include "PhotoEncoder.h"

#include "db/Error.h"

#include <memory>
#include <turbojpeg.h>

namespace sabt {

QByteArray encodeJpeg(const QImage &image, int quality)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    if (!handle)
        throw Error(QStringLiteral("Cannot start the JPEG encoder"));
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), rgb.constBits(), rgb.width(), static_cast<int>(rgb.bytesPerLine()),
            rgb.height(), TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, 0)
        != 0) {
        const QString message = QString::fromLocal8Bit(tjGetErrorStr2(handle.get()));
        tjFree(jpeg);
        throw Error(QStringLiteral("Cannot encode a JPEG photo: %1").arg(message));
    }
    QByteArray bytes(reinterpret_cast<const char *>(jpeg), static_cast<qsizetype>(size));
    tjFree(jpeg);
    return bytes;
}

} // namespace sabt
