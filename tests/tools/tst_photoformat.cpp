/*
 * Checks photoFormat, which tells a picture's format from its bytes, with a table of short made-up
 * byte strings. bytesOf builds the samples from a signature and filler, and the one test compares
 * the detected format with the expected one. The rows also pin down the edges: the shortest
 * accepted length, near misses of a signature, and which rule wins when two could match.
 */
#include "support/TestRegistry.h"

#include "photo/PhotoFormat.h"

#include <QTest>

using namespace sabt;

// Lets the test table hold PhotoFormat values. It has to stand outside any namespace and before
// the first use of the type in addColumn.
Q_DECLARE_METATYPE(PhotoFormat)

namespace {

// start, then bytes of fill up to size, with at put at offset where.
QByteArray bytesOf(const QByteArray &start, int size = 64, const QByteArray &at = QByteArray(), int where = 0)
{
    QByteArray bytes = start.left(size);
    // The filler 0x11 matches none of the signatures below, so only start and at decide the
    // outcome.
    bytes.append(size - bytes.size(), '\x11');
    // As many bytes are replaced as are put in, so the size stays the same as long as where +
    // at.size() is within size.
    if (!at.isEmpty())
        bytes.replace(where, at.size(), at);
    return bytes;
}

} // namespace

class PhotoFormatTest : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
};

void PhotoFormatTest::format_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<PhotoFormat>("format");
    const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
    const QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QTest::newRow("empty") << QByteArray() << PhotoFormat::None;
    // 44 bytes is the least that is tested at all: the same start gives None at 43 and Jpeg at 44.
    QTest::newRow("JPEG of 43 bytes") << bytesOf(jpeg, 43) << PhotoFormat::None;
    QTest::newRow("JPEG of 44 bytes") << bytesOf(jpeg, 44) << PhotoFormat::Jpeg;
    // The explicit length of 4 is needed: without it QByteArray would stop at the zero byte. II
    // goes with the low byte first (2A 00), MM with the high byte first (00 2A).
    QTest::newRow("II with 2A 00") << bytesOf(QByteArray("II\x2A\x00", 4)) << PhotoFormat::Tiff;
    QTest::newRow("II without the magic number") << bytesOf(QByteArray("II\x00\x2A", 4)) << PhotoFormat::None;
    // 01 00 at offset 2 would satisfy the icon rule, but a start of II or MM settles the matter
    // before that rule is reached.
    QTest::newRow("II then 01 00: no further test")
        << bytesOf(QByteArray("II\x01\x00", 4)) << PhotoFormat::None;
    QTest::newRow("MM with 00 2A") << bytesOf(QByteArray("MM\x00\x2A", 4)) << PhotoFormat::Tiff;
    QTest::newRow("MM without the magic number") << bytesOf(QByteArray("MM\x2A\x00", 4)) << PhotoFormat::None;
    QTest::newRow("MM then 01 00: no further test")
        << bytesOf(QByteArray("MM\x01\x00", 4)) << PhotoFormat::None;
    QTest::newRow("BM") << bytesOf("BM") << PhotoFormat::Bitmap;
    QTest::newRow("PNG") << bytesOf(png) << PhotoFormat::Png;
    QTest::newRow("PNG signature with one byte off")
        << bytesOf(QByteArray("\x89PNG\r\n\x1A\x0B", 8)) << PhotoFormat::None;
    QTest::newRow("placeable metafile")
        << bytesOf(QByteArray("\xD7\xCD\xC6\x9A", 4)) << PhotoFormat::Metafile;
    QTest::newRow("enhanced metafile, EMF at 40")
        << bytesOf(QByteArray("\x01\x00\x00\x00", 4), 64, " EMF", 40) << PhotoFormat::EnhancedMetafile;
    // The mark is one byte too late, at 41 instead of 40. Bytes 2 and 3 are zero, so the icon rule
    // doesn't match either.
    QTest::newRow("01 00 00 00 without EMF at 40")
        << bytesOf(QByteArray("\x01\x00\x00\x00", 4), 64, " EMF", 41) << PhotoFormat::None;
    // The mark fills bytes 40 to 43, so it ends exactly with the data.
    QTest::newRow("enhanced metafile of exactly 44 bytes")
        << bytesOf(QByteArray("\x01\x00\x00\x00", 4), 44, " EMF", 40) << PhotoFormat::EnhancedMetafile;
    QTest::newRow("GIF") << bytesOf("GIF89a") << PhotoFormat::Gif;
    QTest::newRow("gif in small letters") << bytesOf("gif89a") << PhotoFormat::None;
    QTest::newRow("icon") << bytesOf(QByteArray("\x00\x00\x01\x00", 4)) << PhotoFormat::Icon;
    // The icon rule looks only at bytes 2 and 3, so it must come last or it could claim data that
    // belongs to another format.
    QTest::newRow("icon rule after the others: 01 00 at 2 behind any start")
        << bytesOf(QByteArray("xy\x01\x00", 4)) << PhotoFormat::Icon;
    QTest::newRow("cursor: 02 00") << bytesOf(QByteArray("\x00\x00\x02\x00", 4)) << PhotoFormat::None;
    // The text has 42 characters; the filler brings it to 64 bytes, so it is refused for its
    // content and not for its length.
    QTest::newRow("text") << bytesOf("just some text that is long enough to test") << PhotoFormat::None;
}

void PhotoFormatTest::format()
{
    QFETCH(QByteArray, bytes);
    QFETCH(PhotoFormat, format);
    QCOMPARE(photoFormat(bytes), format);
}

SABT_TEST(PhotoFormatTest)
#include "tst_photoformat.moc"
