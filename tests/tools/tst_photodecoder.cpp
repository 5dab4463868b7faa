/*
 * Tests the way a JPEG becomes a small photo of fixed size. The decoder's output is compared pixel
 * by pixel with a reference made by a full decode followed by a nearest-pixel pick, over various
 * sizes, subsamplings and JPEG kinds. Other tests check what is refused and under which problem,
 * when the file's own bytes are kept, how a file that shrinks during reading ends, how
 * DecodeBudget holds threads back, and what the encoder writes. The data functions build their
 * JPEGs in memory, so apart from the shrinking file nothing is read from disk.
 */
#include "support/TestRegistry.h"

#include "PhotoSamples.h"
#include "photo/DecodeBudget.h"
#include "photo/PhotoDecoder.h"
#include "photo/PhotoEncoder.h"
#include "photo/PhotoFile.h"
#include "photo/PhotoResampler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>
#include <turbojpeg.h>
#include <vector>

using namespace sabt;
using namespace sabt::test;

// Both types are used as data columns, and addColumn and QFETCH pass their values through
// QVariant.
Q_DECLARE_METATYPE(DecodedPhoto::Problem)
Q_DECLARE_METATYPE(JpegKind)

namespace {

// Passes a byte array to the in-memory form of decodePhoto; the bytes stay owned by the caller.
DecodedPhoto decode(const QByteArray &bytes)
{
    return decodePhoto(
        reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

// The first pixel where two pictures differ, or empty text.
QString firstDifference(const QImage &a, const QImage &b)
{
    // The sizes are compared first, so the loop below does not ask b for a pixel outside it.
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2 vs %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    // Goes row by row and stops at the first mismatch, giving both colours in hexadecimal.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 vs %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 0, 16)
                    .arg(b.pixel(x, y), 0, 16);
        }
    }
    return QString();
}

// Searches the whole byte string for FF followed by the marker. In the compressed data an FF byte
// is followed by a zero or a restart code, so the frame markers looked for here do not turn up
// there by chance.
bool hasMarker(const QByteArray &jpeg, uchar marker)
{
    // The array has no closing zero, so its length of 2 is passed along.
    const char bytes[] = { char(0xFF), char(marker) };
    return jpeg.contains(QByteArray(bytes, 2));
}

} // namespace

class PhotoDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void nearestSource_data();
    void nearestSource();
    void picksThePixelsOfAFullDecode_data();
    void picksThePixelsOfAFullDecode();
    void refusesWhatItCannotDecode_data();
    void refusesWhatItCannotDecode();
    void refusesAHugeHeaderWithoutDecoding();
    void picksThePixelsOfOtherKinds_data();
    void picksThePixelsOfOtherKinds();
    void keepsTheBytesOfABaselineFileOnly_data();
    void keepsTheBytesOfABaselineFileOnly();
    void limitsTheScans_data();
    void limitsTheScans();
    void aFileThatShrinksWhileReadIsUnreadable();
    void budgetBoundsTheDecodesAtOnce();
    void acceptsWarningsThatSpareThePixels_data();
    void acceptsWarningsThatSpareThePixels();
    void encodesBaselineAtQuality80();
};

void PhotoDecoderTest::nearestSource_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("picked");
    // The pick is i * source / target, rounded to the nearest whole number with ties going to the
    // even one. Here 1 * 80 / 160 = 0.5 gives 0; in the next row 3 * 80 / 160 = 1.5 gives 2.
    QTest::newRow("half rounds down to even") << 1 << 80 << 160 << 0;
    QTest::newRow("half rounds up to even") << 3 << 80 << 160 << 2;
    QTest::newRow("below a half") << 1 << 333 << 160 << 2;
    QTest::newRow("above a half") << 1 << 250 << 160 << 2;
    QTest::newRow("same size") << 159 << 160 << 160 << 159;
    // 159 * 50 / 160 is about 49.7 and rounds to 50, one past the last column, so it is held at
    // 49.
    QTest::newRow("capped at the last column") << 159 << 50 << 160 << 49;
    QTest::newRow("one pixel") << 189 << 1 << 190 << 0;
    QTest::newRow("last row of 4000") << 189 << 4000 << 190 << 3979;
    // The product 189 * 2000000000 does not fit in 32 bits, so it has to be worked out in a wider
    // type.
    QTest::newRow("no overflow in the product") << 189 << 2000000000 << 190 << 1989473684;
}

void PhotoDecoderTest::nearestSource()
{
    QFETCH(int, i);
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(int, picked);
    // The qualified name is needed: inside the class, nearestSource alone means this test slot.
    QCOMPARE(sabt::nearestSource(i, source, target), picked);
}

void PhotoDecoderTest::picksThePixelsOfAFullDecode_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("subsampling");
    QTest::addColumn<bool>("progressive");
    QTest::newRow("smaller, 4:2:0") << 100 << 120 << int(TJSAMP_420) << false;
    QTest::newRow("exactly 160x190, 4:2:0") << 160 << 190 << int(TJSAMP_420) << false;
    QTest::newRow("one more each way, 4:2:2") << 161 << 191 << int(TJSAMP_422) << false;
    // With a source of half the target size, each odd target index falls on a tie. At 80x95 a
    // different rounding of halves would therefore show up in many pixels.
    QTest::newRow("halves: 80x95, 4:4:4") << 80 << 95 << int(TJSAMP_444) << false;
    QTest::newRow("halves: 80x95, 4:2:0") << 80 << 95 << int(TJSAMP_420) << false;
    QTest::newRow("capped: 50x60, 4:2:0") << 50 << 60 << int(TJSAMP_420) << false;
    QTest::newRow("odd: 333x517, 4:2:0") << 333 << 517 << int(TJSAMP_420) << false;
    QTest::newRow("600x800, 4:2:0") << 600 << 800 << int(TJSAMP_420) << false;
    QTest::newRow("1000x500, 4:2:0") << 1000 << 500 << int(TJSAMP_420) << false;
    QTest::newRow("1201x1603, 4:4:0") << 1201 << 1603 << int(TJSAMP_440) << false;
    QTest::newRow("progressive 900x1200, 4:2:0") << 900 << 1200 << int(TJSAMP_420) << true;
    QTest::newRow("grey 257x300") << 257 << 300 << int(TJSAMP_GRAY) << false;
    QTest::newRow("one pixel") << 1 << 1 << int(TJSAMP_444) << false;
    QTest::newRow("3000x4000, 4:2:0") << 3000 << 4000 << int(TJSAMP_420) << false;
}

void PhotoDecoderTest::picksThePixelsOfAFullDecode()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, subsampling);
    QFETCH(bool, progressive);
    const QByteArray jpeg = jpegOf(noiseImage(width, height), subsampling, 90, progressive);
    const DecodedPhoto photo = decode(jpeg);
    QCOMPARE(photo.problem, DecodedPhoto::Problem::None);
    QCOMPARE(photo.sourceSize, QSize(width, height));
    // The pictures must be equal to the last bit. A faster path in the decoder, such as skipping
    // rows or decoding only a part, is fine only if it gives the very pixels of the full decode.
    const QString difference = firstDifference(photo.image, pickNearest(fullDecode(jpeg)));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void PhotoDecoderTest::refusesWhatItCannotDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DecodedPhoto::Problem>("problem");
    const QByteArray jpeg = noiseJpeg(600, 800);
    QTest::newRow("no bytes") << QByteArray() << DecodedPhoto::Problem::Unreadable;
    QTest::newRow("cut in the middle") << jpeg.left(jpeg.size() / 2) << DecodedPhoto::Problem::Unreadable;
    QTest::newRow("cut after the header") << jpeg.left(700) << DecodedPhoto::Problem::Unreadable;
    // The 64 bytes are overwritten in place, so the length stays the same and only the content is
    // broken.
    QTest::newRow("damaged in the middle") << QByteArray(jpeg).replace(jpeg.size() / 2, 64,
        QByteArray(64, '\xFF')) << DecodedPhoto::Problem::Unreadable;
    // The length of 8 is given because this is the binary PNG signature, not ordinary text.
    QTest::newRow("a PNG") << QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'x')
                           << DecodedPhoto::Problem::Unreadable;
    QTest::newRow("text") << QByteArray("not a photo") << DecodedPhoto::Problem::Unreadable;
    // This is 100,000,000 pixels, which the size limit still lets through, so the refusal comes
    // later, from the missing data. One more row, in the next case, makes it TooLarge.
    QTest::newRow("10000x10000: not too large, but its data is short")
        << jpegClaimingSize(10000, 10000) << DecodedPhoto::Problem::Unreadable;
    QTest::newRow("10000x10001: too large")
        << jpegClaimingSize(10000, 10001) << DecodedPhoto::Problem::TooLarge;
    QTest::newRow("20000x20000") << jpegClaimingSize(20000, 20000) << DecodedPhoto::Problem::TooLarge;
    // Progressive 4:4:4 keeps 6 bytes a pixel until its last scan: 600 MB.
    QTest::newRow("progressive 4:4:4 9999x9999: too much memory")
        << jpegClaimingSize(9999, 9999, true) << DecodedPhoto::Problem::TooLarge;
    // 36,000,000 pixels at 6 bytes each are 216 MB, which passes the memory limit. The 9999x9999
    // case above has fewer than 100,000,000 pixels, so there it is the memory that refuses it, not
    // the pixel count.
    QTest::newRow("progressive 4:4:4 6000x6000: within the memory, but its data is short")
        << jpegClaimingSize(6000, 6000, true) << DecodedPhoto::Problem::Unreadable;
    const QByteArray small = noiseJpeg(200, 300);
    // Only the two bytes of the end marker are gone, yet the file counts as cut short and is
    // refused.
    QTest::newRow("cut before its end marker")
        << small.left(small.size() - 2) << DecodedPhoto::Problem::Unreadable;
}

void PhotoDecoderTest::refusesWhatItCannotDecode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DecodedPhoto::Problem, problem);
    const DecodedPhoto photo = decode(bytes);
    QCOMPARE(photo.problem, problem);
    // A refused photo carries no half-decoded picture that a caller could store by mistake.
    QVERIFY(photo.image.isNull());
}

// 20000 x 20000 would take 1.2 GB as RGB; the header alone refuses it.
void PhotoDecoderTest::refusesAHugeHeaderWithoutDecoding()
{
    const QByteArray jpeg = jpegClaimingSize(20000, 20000);
    QElapsedTimer timer;
    timer.start();
    const DecodedPhoto photo = decode(jpeg);
    // The bound is a generous one for reading a header, but far too short for decoding 400,000,000
    // pixels.
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(photo.problem, DecodedPhoto::Problem::TooLarge);
    // The claimed size is reported even for a refused photo.
    QCOMPARE(photo.sourceSize, QSize(20000, 20000));
}

void PhotoDecoderTest::picksThePixelsOfOtherKinds_data()
{
    QTest::addColumn<JpegKind>("kind");
    QTest::addColumn<int>("reference"); // 0: RGB; 1: CMYK plain; 2: CMYK inverted
    QTest::newRow("arithmetic-coded") << JpegKind::Arithmetic << 0;
    QTest::newRow("progressive, libjpeg's scans") << JpegKind::Progressive << 0;
    QTest::newRow("CMYK without Adobe's marker") << JpegKind::Cmyk << 1;
    QTest::newRow("CMYK, Adobe's inverted form") << JpegKind::AdobeCmyk << 2;
    // YCCK uses the inverted reference, like the Adobe form of CMYK above it.
    QTest::newRow("YCCK") << JpegKind::Ycck << 2;
}

// Scanners and print work write CMYK and YCCK; each is a photo like any
// other, in the colours a full decode gives.
void PhotoDecoderTest::picksThePixelsOfOtherKinds()
{
    QFETCH(JpegKind, kind);
    QFETCH(int, reference);
    const QByteArray jpeg = libjpegOf(333, 517, kind);
    const DecodedPhoto photo = decode(jpeg);
    QCOMPARE(photo.problem, DecodedPhoto::Problem::None);
    QCOMPARE(photo.sourceSize, QSize(333, 517));
    // The CMYK kinds need their own reference decoder, and its flag says whether the ink values
    // are stored inverted. A wrong choice would give a negative of the picture.
    const QImage full = reference == 0 ? fullDecode(jpeg) : fullDecodeCmyk(jpeg, reference == 2);
    const QString difference = firstDifference(photo.image, pickNearest(full));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void PhotoDecoderTest::keepsTheBytesOfABaselineFileOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    const QByteArray baseline = jpegOf(noiseImage(160, 190), TJSAMP_420, 90);
    QTest::newRow("baseline 160x190") << baseline << true;
    QTest::newRow("grey baseline 160x190") << jpegOf(noiseImage(160, 190), TJSAMP_GRAY, 90) << true;
    // One row too many is enough to lose the original bytes, since the picture has to be
    // resampled.
    QTest::newRow("baseline 160x191") << jpegOf(noiseImage(160, 191), TJSAMP_420, 90) << false;
    QTest::newRow("progressive 160x190") << jpegOf(noiseImage(160, 190), TJSAMP_420, 90, true) << false;
    QTest::newRow("arithmetic-coded 160x190") << libjpegOf(160, 190, JpegKind::Arithmetic) << false;
    QTest::newRow("CMYK 160x190") << libjpegOf(160, 190, JpegKind::AdobeCmyk) << false;
    QTest::newRow("data after the end marker") << baseline + QByteArray("trailing data") << false;
    // The first picture would qualify by itself. The bytes after its end marker rule the file out,
    // though the photo still decodes.
    QTest::newRow("a second picture after the end marker") << baseline + baseline << false;
}

// Only what every reader opens, and nothing more, is stored as it came; the
// rest is encoded again.
void PhotoDecoderTest::keepsTheBytesOfABaselineFileOnly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    const DecodedPhoto photo = decode(bytes);
    QCOMPARE(photo.problem, DecodedPhoto::Problem::None);
    // An empty original tells the caller that the picture has to be encoded again. The image is
    // filled in both cases, at the full photo size.
    QCOMPARE(photo.original, kept ? bytes : QByteArray());
    QCOMPARE(photo.image.size(), QSize(kPhotoWidth, kPhotoHeight));
}

void PhotoDecoderTest::limitsTheScans_data()
{
    QTest::addColumn<int>("scans");
    QTest::addColumn<DecodedPhoto::Problem>("problem");
    QTest::newRow("10 scans") << 10 << DecodedPhoto::Problem::None;
    QTest::newRow("64 scans") << 64 << DecodedPhoto::Problem::None;
    // The limit includes 100 itself; the next row, with one scan more, is refused as Unreadable,
    // not as TooLarge.
    QTest::newRow("100 scans, the most") << 100 << DecodedPhoto::Problem::None;
    QTest::newRow("101 scans") << 101 << DecodedPhoto::Problem::Unreadable;
    QTest::newRow("127 scans") << 127 << DecodedPhoto::Problem::Unreadable;
}

void PhotoDecoderTest::limitsTheScans()
{
    QFETCH(int, scans);
    QFETCH(DecodedPhoto::Problem, problem);
    QCOMPARE(decode(jpegWithScans(scans)).problem, problem);
}

namespace {

// A file that a pulled disk cuts short after its first piece was read.
class ShrinkingFile : public PhotoInput {
public:
    explicit ShrinkingFile(const QString &path)
        : m_path(path)
        , m_file(path)
    { }
    std::int64_t read(unsigned char *buffer, std::size_t size) override
    {
        // At most 4096 bytes are handed out per call, whatever the caller asks for, so the reader
        // has to come back after the file has shrunk.
        const std::int64_t got = m_file.read(buffer, std::min<std::size_t>(size, 4096));
        if (!m_shrunk) {
            m_shrunk = true;
            // The file is cut through its path while m_file still has it open. After a first piece
            // of 4096 bytes only 1904 more can be read.
            QFile(m_path).resize(6000);
        }
        return got;
    }

private:
    QString m_path;
    PhotoFile m_file;
    bool m_shrunk = false;
};

} // namespace

// A memory map of such a file would end the program (SIGBUS) at the first
// byte past the new end; read() only ends early.
void PhotoDecoderTest::aFileThatShrinksWhileReadIsUnreadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1.jpg"));
    writeFile(path, noiseJpeg(600, 800));
    // Made after the file has been written, because the PhotoFile inside it is built from the same
    // path.
    ShrinkingFile file(path);
    QCOMPARE(decodePhoto(file).problem, DecodedPhoto::Problem::Unreadable);
    // Shows that the cut took place, so the refusal above comes from the shrinking and not from
    // some other failure.
    QCOMPARE(QFileInfo(path).size(), qint64(6000));
}

// Many threads asking for parts of the budget never hold more than all of
// it together; one asking for more than all of it runs alone.
void PhotoDecoderTest::budgetBoundsTheDecodesAtOnce()
{
    DecodeBudget budget(100);
    // The test keeps its own count of what is held, apart from the budget's, so that it does not
    // rely on the class it checks.
    std::atomic<int> held = 0;
    std::atomic<int> most = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Thread 0 asks for 1000 in rounds 0, 50, 100 and 150; other requests run from 10
                // to 59. For t = 1 and i = 3 that is 10 + 10 % 50 = 20. The mix makes small
                // requests compete with each other and with the oversized ones.
                const int want = t == 0 && i % 50 == 0 ? 1000 : 10 + (t * 7 + i) % 50;
                // A request above the whole budget counts as all of it, 100, so that the sum can
                // still be compared with the limit.
                const int counted = std::min(want, 100);
                // Held until the end of the loop body. The count is raised after the reservation
                // and lowered before it ends, so it does not claim more than is really reserved.
                const DecodeBudget::Reservation reservation = budget.reserve(std::size_t(want));
                const int now = held += counted;
                int seen = most;
                // Raises the maximum without a lock. When another thread gets in first,
                // compare_exchange_weak loads the new value into seen, and the loop stops once
                // that is at least now.
                while (now > seen && !most.compare_exchange_weak(seen, now)) { }
                // An oversized request has to be alone, so the count must be exactly its own 100;
                // anything more means that another thread held a part as well.
                if (want > 100 && now != counted)
                    overlapped = true;
                // Gives other threads a chance to run while this one holds its part; without it
                // overlaps would be rarer.
                std::this_thread::yield();
                held -= counted;
            }
        });
    }
    // The threads use the locals of this function by reference, so they have to end before the
    // results are read and the function returns.
    for (std::thread &thread : threads)
        thread.join();
    QVERIFY2(most <= 100, qPrintable(QString::number(most)));
    QVERIFY(!overlapped);
    QVERIFY(budget.peak() <= 100);
}

// Cameras write files the decoder warns about without any pixel at stake;
// such a photo is taken, with the pixels of the clean file.
void PhotoDecoderTest::acceptsWarningsThatSpareThePixels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg = noiseJpeg(600, 800);
    // The encoder starts with the JFIF segment: FF D8, FF E0, its length
    // (16), "JFIF\0", then the revision's major number.
    QVERIFY(jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)));
    // Offset 11 is the major revision number: 2 bytes of FF D8, 2 of FF E0, 2 of length and 5 of
    // "JFIF\0" come before it.
    QTest::newRow("JFIF revision 2.01") << QByteArray(jpeg).replace(11, 1, QByteArray("\x02", 1));
    // Offset 20 is the first byte after the JFIF segment: 2 + 2 + 16, as the length counts its own
    // two bytes. The three zeros thus stand between two segments and damage neither.
    QTest::newRow("padding before the segment after JFIF")
        << QByteArray(jpeg).insert(20, QByteArray(3, '\0'));
}

void PhotoDecoderTest::acceptsWarningsThatSpareThePixels()
{
    QFETCH(QByteArray, bytes);
    const DecodedPhoto photo = decode(bytes);
    QCOMPARE(photo.problem, DecodedPhoto::Problem::None);
    // The reference is the clean file run through the same decoder, which needs noiseJpeg to
    // return the same bytes at each call.
    const QString difference = firstDifference(photo.image, decode(noiseJpeg(600, 800)).image);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void PhotoDecoderTest::encodesBaselineAtQuality80()
{
    const QImage image = noiseImage(kPhotoWidth, kPhotoHeight);
    const QByteArray jpeg = encodeJpeg(image);
    QVERIFY(jpeg.startsWith(QByteArray("\xFF\xD8", 2)));
    // C0 marks a baseline frame and C2 a progressive one, so the encoder must write the first and
    // not the second.
    QVERIFY(hasMarker(jpeg, 0xC0));
    QVERIFY(!hasMarker(jpeg, 0xC2));
    QCOMPARE(fullDecode(jpeg).size(), QSize(kPhotoWidth, kPhotoHeight));
    // The bytes must match a 4:2:0 file of quality 80 exactly. The next check, against quality 81,
    // shows that this comparison would notice a change of a single step.
    QCOMPARE(jpeg, jpegOf(image, TJSAMP_420, 80));
    QVERIFY(jpeg != jpegOf(image, TJSAMP_420, 81));
}

SABT_TEST(PhotoDecoderTest)
#include "tst_photodecoder.moc"
