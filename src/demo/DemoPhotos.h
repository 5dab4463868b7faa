#pragma once

#include "DemoRandom.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace sabt {

// Synthetic student photos: a gradient background with a head and shoulders,
// encoded as JPEG.
class DemoPhotos {
public:
    // A JPEG photo of the given size; throws sabt::Error when encoding fails.
    QByteArray portrait(int width, int height, DemoRandom &random);

    // Writes count photos of the sizes of real photographs into folder, each
    // named by one of codes ("<code>.jpg", no code twice), and the names that
    // an import must skip or read specially: "abc.jpg", "12a.jpg" and
    // "123.front.jpg". Returns the photos written under student codes.
    int writeFolder(
        const QString &folder, const std::vector<std::int64_t> &codes, int count, DemoRandom &random);
};

} // namespace sabt
