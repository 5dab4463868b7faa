/*
 * Paints simple portraits pixel row by pixel row and writes them as JPEG files. portrait() draws
 * its colours and the head's position first, then lays spans of colour over each other in every
 * row, with ellipseSpan() telling which columns a shape covers. writeFolder() picks codes and
 * sizes at random, calls portrait() for each photo and ends with three files under fixed names.
 */
#include "DemoPhotos.h"

#include "db/Error.h"
#include "photo/PhotoEncoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace sabt {

namespace {

struct Rgb {
    int r, g, b;
};

// Integer steps from a at t = 0 towards b at t = range: 200 to 100 with t = 50 of 200 gives 175.
Rgb mix(Rgb a, Rgb b, int t, int range)
{
    return { a.r + (b.r - a.r) * t / range, a.g + (b.g - a.g) * t / range, a.b + (b.b - a.b) * t / range };
}

void fillSpan(unsigned char *row, int from, int to, Rgb colour)
{
    for (int x = from; x < to; ++x) {
        row[3 * x] = static_cast<unsigned char>(colour.r);
        row[3 * x + 1] = static_cast<unsigned char>(colour.g);
        row[3 * x + 2] = static_cast<unsigned char>(colour.b);
    }
}

// The columns [from, to) of row y inside the ellipse with centre (cx, cy) and
// radii (rx, ry); empty when the row misses it.
std::pair<int, int> ellipseSpan(int y, int cx, int cy, int rx, int ry, int width)
{
    // Needs ry above 0. A row 0.6 of the radius from the centre is 0.8 as wide as the middle one:
    // rx 42 gives half 33, and cx 100 the columns 67 up to 133.
    const double dy = double(y - cy) / ry;
    if (dy * dy >= 1.0)
        return { 0, 0 };
    const int half = static_cast<int>(rx * std::sqrt(1.0 - dy * dy));
    return { std::max(0, cx - half), std::min(width, cx + half) };
}

Rgb randomColour(DemoRandom &random, int low, int high)
{
    // Items in braces are evaluated from left to right, which fixes the order of the three draws.
    return { random.between(low, high), random.between(low, high), random.between(low, high) };
}

} // namespace

QByteArray DemoPhotos::portrait(int width, int height, DemoRandom &random)
{
    const Rgb top = randomColour(random, 150, 240);
    const Rgb bottom = randomColour(random, 40, 140);
    const Rgb skin { random.between(170, 235), random.between(120, 180), random.between(90, 140) };
    const Rgb hair = randomColour(random, 10, 70);
    const Rgb clothes = randomColour(random, 20, 120);
    // The head is up to a twentieth of the width off centre: 30 pixels either way for a width of
    // 600.
    const int cx = width / 2 + random.between(-width / 20, width / 20);
    const int headY = height * 2 / 5;
    const int headRx = width / 5;
    const int headRy = height / 5;

    QImage pixels(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // QImage pads its lines to a multiple of four bytes, so each row's start has to be asked
        // for.
        unsigned char *row = pixels.scanLine(y);
        fillSpan(row, 0, width, mix(top, bottom, y, height));
        // The centre lies on the bottom edge, so just the upper half of the ellipse shows, as
        // shoulders.
        const auto [shoulderFrom, shoulderTo]
            = ellipseSpan(y, cx, height, width * 9 / 20, height * 2 / 5, width);
        fillSpan(row, shoulderFrom, shoulderTo, clothes);
        // Hair goes under the face and reaches higher: at 600 by 800 it starts near row 134 and
        // the face near row 192.
        const auto [hairFrom, hairTo]
            = ellipseSpan(y, cx, headY - headRy / 6, headRx * 21 / 20, headRy, width);
        fillSpan(row, hairFrom, hairTo, hair);
        const auto [faceFrom, faceTo]
            = ellipseSpan(y, cx, headY + headRy / 10, headRx * 9 / 10, headRy * 9 / 10, width);
        fillSpan(row, faceFrom, faceTo, skin);
    }

    return encodeJpeg(pixels, 85);
}

int DemoPhotos::writeFolder(
    const QString &folder, const std::vector<std::int64_t> &codes, int count, DemoRandom &random)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw Error(QStringLiteral("Cannot write %1: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    };

    // Portrait sizes of camera and scanner photos, the small ones more often.
    static const struct {
        // The weights add up to 100, the range of the draw below; a smaller total would let the
        // search run past the end.
        int width, height, weight;
    } sizes[] = { { 600, 800, 30 }, { 768, 1024, 20 }, { 900, 1200, 15 }, { 1200, 1600, 15 },
        { 1536, 2048, 10 }, { 2448, 3264, 6 }, { 3000, 4000, 4 } };

    std::vector<std::int64_t> pool = codes;
    const int written = std::min<int>(count, static_cast<int>(pool.size()));
    for (int i = 0; i < written; ++i) {
        // A partial shuffle: places before i are settled and the swap draws from the rest, so no
        // place of the pool is used twice.
        std::swap(pool[i], pool[i + random.below(static_cast<int>(pool.size()) - i)]);
        int pick = random.below(100);
        size_t s = 0;
        // A pick of 57 passes 30 and 20, leaves 7, which is below 15, and so takes 900 by 1200.
        while (pick >= sizes[s].weight) {
            pick -= sizes[s].weight;
            ++s;
        }
        int width = sizes[s].width;
        int height = sizes[s].height;
        if (random.chance(10))
            std::swap(width, height);
        write(QString::number(pool[i]) + QStringLiteral(".jpg"), portrait(width, height, random));
    }
    // These three are written even when there are no codes, and the returned count leaves them
    // out.
    write(QStringLiteral("abc.jpg"), portrait(120, 160, random));
    write(QStringLiteral("12a.jpg"), portrait(120, 160, random));
    write(QStringLiteral("123.front.jpg"), portrait(300, 400, random));
    return written;
}

} // namespace sabt
