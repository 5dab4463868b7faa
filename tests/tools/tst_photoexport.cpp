/*
 * Runs the photo export against a school database and checks what lands on disk. The tests put
 * photos into a SchoolFixture, call exportPhotos with a temporary folder, then compare the
 * returned counts and the files with what went in. One test sends the photos through importPhotos
 * before and after the export, and another steers the export through its progress callback. Folder
 * listings and counts are turned into single strings, so a failed comparison shows the whole state
 * at once. Rows that can't be written are counted in the result, while an unusable folder arrives
 * as a thrown Error.
 */
#include "support/TestRegistry.h"

#include "PhotoSamples.h"
#include "PhotoSchool.h"
#include "db/Error.h"
#include "support/RecordingGate.h"
#include "tools/PhotoExport.h"
#include "tools/PhotoImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using namespace sabt::test;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;

// The 8-byte PNG signature and 60 filler bytes, 68 in all. It is no decodable picture, so it
// passes only where the signature and the length are looked at.
const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(60, 'p');

// Every file of the folder, "name=size" in name order.
QString filesIn(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    // Hidden files are listed too, so a stray one would break the expected string. Sorting by name
    // makes the result independent of the order in which files were written.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files << QStringLiteral("%1=%2").arg(name).arg(QFileInfo(dir.filePath(name)).size());
    return files.join(QLatin1Char(' '));
}

QString countsOf(const PhotoExportResult &result)
{
    return QStringLiteral("rows %1 written %2 empty %3 unrecognised %4")
        .arg(result.rows)
        .arg(result.written)
        .arg(result.empty)
        .arg(result.unrecognised);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class PhotoExportTest : public QObject {
    Q_OBJECT
private slots:
    void writesRecognisedPhotosUnchanged_data();
    void writesRecognisedPhotosUnchanged();
    void secondExportOverwrites_data();
    void secondExportOverwrites();
    void exportThenImportKeepsEveryByte_data();
    void exportThenImportKeepsEveryByte();
    void progressAndCancelBetweenRows();
    void refusesAFolderItCannotWrite_data();
    void refusesAFolderItCannotWrite();
};

void PhotoExportTest::writesRecognisedPhotosUnchanged_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("JPEG, PNG, none, empty, unrecognised, short");
}

void PhotoExportTest::writesRecognisedPhotosUnchanged()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    const QByteArray jpeg = noiseJpeg(160, 190);
    // 2 + 41 = 43 bytes: it starts like a JPEG but is one byte below the 44 that photoFormat
    // needs, so it must count as unrecognised.
    const QByteArray shortJpeg = QByteArray("\xFF\xD8", 2) + QByteArray(41, 'j');
    // The code is above 2147483647, the largest signed 32-bit value, so it comes out right as a
    // file name only if it isn't narrowed on the way.
    setPhotoRow(school, 4012345678, jpeg);
    setPhotoRow(school, 2, png);
    // A null array here and an empty but non-null one in the next row: both must end up under
    // empty.
    setPhotoRow(school, 3, QByteArray());
    setPhotoRow(school, 4, QByteArray(""));
    // Long enough at 60 bytes, but with no known signature, so this is refused for its content and
    // not for its length.
    setPhotoRow(school, 5, QByteArray(60, 'x'));
    setPhotoRow(school, 6, shortJpeg);
    QTemporaryDir folder;
    const PhotoExportResult result = exportPhotos(school.connection(), 1, folder.path());
    QCOMPARE(result.error, QString());
    QCOMPARE(countsOf(result), QStringLiteral("rows 6 written 2 empty 2 unrecognised 2"));
    // The PNG is also named .jpg: the extension is fixed and says nothing about the format. In
    // name order 2.jpg comes before 4012345678.jpg.
    QCOMPARE(filesIn(folder.path()),
        QStringLiteral("2.jpg=%1 4012345678.jpg=%2").arg(png.size()).arg(jpeg.size()));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("4012345678.jpg"))), jpeg);
    QCOMPARE(readFile(folder.filePath(QStringLiteral("2.jpg"))), png);
}

void PhotoExportTest::secondExportOverwrites_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("one photo changed between the two");
}

void PhotoExportTest::secondExportOverwrites()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    const QByteArray first = noiseJpeg(160, 190, 1);
    const QByteArray second = noiseJpeg(200, 100, 2);
    setPhotoRow(school, 7, first);
    setPhotoRow(school, 8, png);
    QTemporaryDir folder;
    exportPhotos(school.connection(), 1, folder.path());
    // Only row 7 changes between the two exports. Row 8 is written again all the same, hence 2
    // written below.
    setPhotoRow(school, 7, second);
    const PhotoExportResult result = exportPhotos(school.connection(), 1, folder.path());
    QCOMPARE(result.written, 2);
    QCOMPARE(filesIn(folder.path()), QStringLiteral("7.jpg=%1 8.jpg=%2").arg(second.size()).arg(png.size()));
    // Comparing all bytes also catches the tail of a longer first file left behind the new
    // content.
    QCOMPARE(readFile(folder.filePath(QStringLiteral("7.jpg"))), second);
}

void PhotoExportTest::exportThenImportKeepsEveryByte_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    // The last argument fills the kind column, which picks the sort of school database to build.
    addRowsPerProvider("Niro: StudentPhotos", 1);
    addRowsPerProvider("Tosifi: StudentInfos", 5);
}

// Photos stored by an import, written out and imported again, stay the very
// same bytes.
void PhotoExportTest::exportThenImportKeepsEveryByte()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    SchoolFixture school(kind, provider);
    QTemporaryDir photos;
    for (std::int64_t code : { 11, 12, 13 }) {
        addBareStudent(school, code);
        // Width and third argument both depend on the code (311 x 500 for code 11), so the
        // pictures differ and a photo stored under the wrong student would show.
        writeFile(photos.filePath(QStringLiteral("%1.jpg").arg(code)),
            noiseJpeg(300 + int(code), 500, unsigned(code)));
    }
    QCOMPARE(importPhotos(school.connection(), kind, photos.path(), gate).stored, 3);

    QTemporaryDir exported;
    QCOMPARE(exportPhotos(school.connection(), kind, exported.path()).written, 3);
    // Each code is paired with the exported file that its stored photo must match.
    const QString same = QStringLiteral("11:=11.jpg;12:=12.jpg;13:=13.jpg");
    QCOMPARE(photoRows(school, exported.path()), same);
    // The students already have these photos, yet all three count as stored again. The comparison
    // after it shows that a second pass through the import doesn't alter the bytes.
    QCOMPARE(importPhotos(school.connection(), kind, exported.path(), gate).stored, 3);
    QCOMPARE(photoRows(school, exported.path()), same);
}

void PhotoExportTest::progressAndCancelBetweenRows()
{
    SchoolFixture school(1);
    for (std::int64_t code : { 1, 2, 3 })
        setPhotoRow(school, code, png);
    QTemporaryDir folder;
    QStringList seen;
    const PhotoExportResult result
        = exportPhotos(school.connection(), 1, folder.path(), [&](int done, int total) {
              // Called before each row with the number of rows done. It returns true at 0 and 1
              // and false at 2, so two rows are written and the third is never started. The two
              // finished files stay in the folder.
              seen << QStringLiteral("%1/%2").arg(done).arg(total);
              return done < 2;
          });
    QCOMPARE(seen.join(QLatin1Char(' ')), QStringLiteral("0/3 1/3 2/3"));
    QVERIFY(result.cancelled);
    QCOMPARE(result.written, 2);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

void PhotoExportTest::refusesAFolderItCannotWrite_data()
{
    QTest::addColumn<QString>("folder"); // under a temporary folder, or absolute
    QTest::addColumn<QString>("message"); // %1: the folder
    // A path that doesn't exist and a path that is a file give the same message.
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("پوشه «%1» وجود ندارد.");
    QTest::newRow("a file") << QStringLiteral("file.jpg") << QStringLiteral("پوشه «%1» وجود ندارد.");
#ifdef Q_OS_LINUX
    // Not even an administrator can make a file there.
    QTest::newRow("cannot be written")
        << QStringLiteral("/proc") << QStringLiteral("در پوشه «%1» نمي توان نوشت.");
#endif
}

void PhotoExportTest::refusesAFolderItCannotWrite()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    SchoolFixture school(1);
    setPhotoRow(school, 1, png);
    QTemporaryDir temporary;
    writeFile(temporary.filePath(QStringLiteral("file.jpg")), png);
    // absoluteFilePath returns an absolute argument unchanged, so "/proc" stays as it is while the
    // other names land under the temporary folder.
    const QString path = QDir(temporary.path()).absoluteFilePath(folder);
    try {
        exportPhotos(school.connection(), 1, path);
        // Reached only when the export returns without throwing.
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message.arg(QDir::toNativeSeparators(path)));
    }
}

SABT_TEST(PhotoExportTest)
#include "tst_photoexport.moc"
