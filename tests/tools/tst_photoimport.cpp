/*
 * Runs importPhotos on prepared folders and compares the stored photos and the returned counts
 * with what is expected. The table-driven test takes a Case from import_data, lets build lay out
 * the school and the folder for it, then imports and compares. The other tests prepare their own
 * folders for another kind of school, a database failure halfway, progress with cancelling, and a
 * missing folder. A test has its own SchoolFixture and QTemporaryDir, so the gate is the one
 * object they share. Students and files have to be in place before importPhotos is called.
 */
#include "support/TestRegistry.h"

#include "PhotoSamples.h"
#include "PhotoSchool.h"
#include "db/Error.h"
#include "support/RecordingGate.h"
#include "tools/PhotoImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace sabt;
using namespace sabt::test;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;

// The folders and schools of the import cases; each names what it shows.
enum class Case {
    RowMadeWhenMissing,
    LeadingZeros,
    EqualCodeOnly,
    LaterNameWins,
    NamesThatAreNoCode,
    ExtensionInAnyCase,
    SubfoldersIgnored,
    PhotoReplaced,
    Squeezed,
    Undecodable,
};

// Expects an empty school and folder. The codes, names and sizes used here reappear in the
// expected texts of import_data, so a change on one side needs the same change on the other.
void build(SchoolFixture &school, const QString &folder, Case c)
{
    const QDir dir(folder);
    const auto file
        = [&dir](const QString &name, const QByteArray &bytes) { writeFile(dir.filePath(name), bytes); };
    switch (c) {
    case Case::RowMadeWhenMissing:
        addBareStudent(school, 123);
        file(QStringLiteral("123.jpg"), noiseJpeg(600, 800));
        break;
    case Case::LeadingZeros:
        addBareStudent(school, 123);
        file(QStringLiteral("000123.jpg"), noiseJpeg(300, 400));
        break;
    // 234 lies inside 12345 but is no student's code, so it counts as noStudent. 4012345678 is
    // above 2147483647, the largest signed 32-bit value, and also contains 12345; it must reach
    // its own student only. The 23 digits of the last name exceed 64 bits and still count as
    // noStudent, not as notCode: 3 files, 1 stored, 2 without a student.
    case Case::EqualCodeOnly:
        addBareStudent(school, 12345);
        addBareStudent(school, 4012345678);
        file(QStringLiteral("234.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("4012345678.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("99999999999999999999999.jpg"), noiseJpeg(300, 400));
        break;
    case Case::LaterNameWins:
        addBareStudent(school, 123);
        // Both names mean code 123, and 123.front.jpg sorts first because f comes before j. Both
        // are stored, the second over the first, so stored is 2 while one photo remains. The
        // second is already 160x190 and keeps its bytes, which is how the result is told apart.
        file(QStringLiteral("123.front.jpg"), noiseJpeg(300, 400, 1));
        file(QStringLiteral("123.jpg"), noiseJpeg(160, 190, 2));
        break;
    // Student 12 exists, so a lenient reading of 12a, -12 or the Arabic-Indic digits would store a
    // photo. The first five names count as notCode, the bare .jpg among them. 12.png and 12.jpeg
    // are not counted at all, although they hold JPEG data: files is 5, not 7.
    case Case::NamesThatAreNoCode:
        addBareStudent(school, 12);
        file(QStringLiteral("abc.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("12a.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral(".jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("-12.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("١٢.jpg"), noiseJpeg(300, 400));
        file(QStringLiteral("12.png"), noiseJpeg(300, 400));
        file(QStringLiteral("12.jpeg"), noiseJpeg(300, 400));
        break;
    case Case::ExtensionInAnyCase:
        addBareStudent(school, 123);
        addBareStudent(school, 124);
        file(QStringLiteral("123.JPG"), noiseJpeg(300, 400));
        file(QStringLiteral("124.Jpg"), noiseJpeg(300, 400));
        break;
    case Case::SubfoldersIgnored:
        addBareStudent(school, 123);
        addBareStudent(school, 124);
        // The folder sub has to exist before a file is written into it. 124.jpg is a folder as
        // well, so by its name alone it would pass for the photo of student 124.
        dir.mkdir(QStringLiteral("sub"));
        dir.mkdir(QStringLiteral("124.jpg"));
        file(QStringLiteral("sub/123.jpg"), noiseJpeg(300, 400));
#ifdef Q_OS_UNIX
        // Reading a pipe without a writer would wait for ever.
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("125.jpg"))).constData(), 0600) == 0);
        addBareStudent(school, 125);
#endif
        break;
    case Case::PhotoReplaced:
        addBareStudent(school, 123);
        setPhotoRow(school, 123, "old");
        file(QStringLiteral("123.jpg"), noiseJpeg(600, 800));
        break;
    case Case::Squeezed:
        addBareStudent(school, 123);
        file(QStringLiteral("123.jpg"), noiseJpeg(1000, 500));
        break;
    // Students 1 to 4 must keep the photo they have, and student 5, who has none, must not get
    // one.
    case Case::Undecodable: {
        const QByteArray jpeg = noiseJpeg(600, 800);
        for (std::int64_t code : { 1, 2, 3, 4 }) {
            addBareStudent(school, code);
            setPhotoRow(school, code, "old");
        }
        addBareStudent(school, 5);
        file(QStringLiteral("1.jpg"), QByteArray());
        file(QStringLiteral("2.jpg"), jpeg.left(jpeg.size() / 2));
        file(QStringLiteral("3.jpg"), QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'x'));
        // Claims 400 million pixels and counts as tooLarge, apart from the four unreadable files.
        // The last file lacks only its final 100 bytes, which shows that a picture that decodes in
        // part is refused too.
        file(QStringLiteral("4.jpg"), jpegClaimingSize(20000, 20000));
        file(QStringLiteral("5.jpg"), jpeg.left(jpeg.size() - 100));
        break;
    }
    }
}

// One text for the six counts lets a failed comparison show them together. In the rows of
// import_data the last five add up to files, as in 5 = 0 + 0 + 0 + 4 + 1 for the undecodable
// files.
QString countsOf(const PhotoImportResult &result)
{
    return QStringLiteral("files %1 stored %2 notCode %3 noStudent %4 unreadable %5 tooLarge %6")
        .arg(result.files)
        .arg(result.stored)
        .arg(result.notCode)
        .arg(result.noStudent)
        .arg(result.unreadable)
        .arg(result.tooLarge);
}

// Makes updates of the photo table fail for one student.
void failPhotoOf(SchoolFixture &school, std::int64_t code)
{
    // SQL Server has no BEFORE trigger, so this one runs after the update and looks for the code
    // in inserted, which holds the rows of the whole statement.
    if (school.onServer()) {
        school.exec(QStringLiteral("CREATE TRIGGER fail_photo ON dbo.StudentPhotos AFTER UPDATE AS BEGIN IF "
                                   "EXISTS (SELECT 1 FROM inserted WHERE StudentCode = %1) THROW 50000, "
                                   "'boom', 1; END")
                        .arg(code));
    } else {
        // SQLite takes the schema on the trigger's name and none on the table after ON.
        // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so earlier
        // work on the same file is still there for the import to roll back.
        school.exec(QStringLiteral("CREATE TRIGGER dbo.fail_photo BEFORE UPDATE ON StudentPhotos WHEN "
                                   "NEW.StudentCode = %1 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                        .arg(code));
    }
}

} // namespace

// The macro specialises a Qt template and has to stand outside any namespace, hence after the
// unnamed one is closed.
Q_DECLARE_METATYPE(Case)

class PhotoImportTest : public QObject {
    Q_OBJECT
private slots:
    void import_data();
    void import();
    void photosOfOtherKindsGoToStudentInfos_data();
    void photosOfOtherKindsGoToStudentInfos();
    void failureRollsBackThatFileAndStops_data();
    void failureRollsBackThatFileAndStops();
    void progressAndCancelBetweenFiles_data();
    void progressAndCancelBetweenFiles();
    void refusesAFolderItCannotRead();
};

void PhotoImportTest::import_data()
{
    // The calls below give values for the last three columns, in this order; addRowsPerProvider
    // supplies the provider. In photos, the part after the code is a size, =name when the bytes
    // equal that file, or the text stored before, such as old.
    QTest::addColumn<QString>("provider");
    QTest::addColumn<Case>("setup");
    QTest::addColumn<QString>("photos");
    QTest::addColumn<QString>("counts");
    addRowsPerProvider("the photo row made when missing", Case::RowMadeWhenMissing,
        QStringLiteral("123:160x190"),
        QStringLiteral("files 1 stored 1 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("leading zeros do not count", Case::LeadingZeros, QStringLiteral("123:160x190"),
        QStringLiteral("files 1 stored 1 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("a code equal to a student's, not inside one", Case::EqualCodeOnly,
        QStringLiteral("4012345678:160x190"),
        QStringLiteral("files 3 stored 1 notCode 0 noStudent 2 unreadable 0 tooLarge 0"));
    addRowsPerProvider("of 123.front.jpg and 123.jpg the later name wins", Case::LaterNameWins,
        QStringLiteral("123:=123.jpg"),
        QStringLiteral("files 2 stored 2 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("names that are no code", Case::NamesThatAreNoCode, QString(),
        QStringLiteral("files 5 stored 0 notCode 5 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("the extension in any letter case", Case::ExtensionInAnyCase,
        QStringLiteral("123:160x190;124:160x190"),
        QStringLiteral("files 2 stored 2 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("subfolders, folders and pipes named .jpg ignored", Case::SubfoldersIgnored, QString(),
        QStringLiteral("files 0 stored 0 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("a stored photo replaced", Case::PhotoReplaced, QStringLiteral("123:160x190"),
        QStringLiteral("files 1 stored 1 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("1000x500 squeezed to 160x190", Case::Squeezed, QStringLiteral("123:160x190"),
        QStringLiteral("files 1 stored 1 notCode 0 noStudent 0 unreadable 0 tooLarge 0"));
    addRowsPerProvider("undecodable files change no photo", Case::Undecodable,
        QStringLiteral("1:old;2:old;3:old;4:old"),
        QStringLiteral("files 5 stored 0 notCode 0 noStudent 0 unreadable 4 tooLarge 1"));
}

void PhotoImportTest::import()
{
    QFETCH(QString, provider);
    QFETCH(Case, setup);
    QFETCH(QString, photos);
    QFETCH(QString, counts);
    SchoolFixture school(1, provider);
    QTemporaryDir folder;
    build(school, folder.path(), setup);
    const PhotoImportResult result = importPhotos(school.connection(), 1, folder.path(), gate);
    // Files that are skipped, unreadable or too large show up in the counts and are no error.
    QCOMPARE(result.error, QString());
    QCOMPARE(countsOf(result), counts);
    QCOMPARE(photoRows(school, folder.path()), photos);
    // The table is recorded even when nothing was stored, with 0 written. The number counts writes
    // and not rows: two files for student 123 give 2.
    QCOMPARE(result.record.tables.size(), size_t(1));
    QCOMPARE(result.record.tables[0].table, QStringLiteral("StudentPhotos"));
    QCOMPARE(result.record.tables[0].written, std::int64_t(result.stored));
}

void PhotoImportTest::photosOfOtherKindsGoToStudentInfos_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("kind 3");
}

// A student of kind 3 to 6 without a StudentInfos row gets one.
void PhotoImportTest::photosOfOtherKindsGoToStudentInfos()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    addBareStudent(school, 8);
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("7.jpg")), noiseJpeg(600, 800));
    writeFile(folder.filePath(QStringLiteral("8.jpg")), noiseJpeg(160, 190));
    const PhotoImportResult result = importPhotos(school.connection(), 3, folder.path(), gate);
    QCOMPARE(result.stored, 2);
    QCOMPARE(photoRows(school, folder.path()), QStringLiteral("7:160x190;8:=8.jpg"));
    // The photo shares its row with other data here, so storing it has to leave the address as it
    // was.
    QCOMPARE(school.value(QStringLiteral("select Address from dbo.StudentInfos where StudentCode = 7")),
        QStringLiteral("کوچه یاس"));
}

void PhotoImportTest::failureRollsBackThatFileAndStops_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("second of three fails");
}

void PhotoImportTest::failureRollsBackThatFileAndStops()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    QTemporaryDir folder;
    for (std::int64_t code : { 100, 200, 300 }) {
        addBareStudent(school, code);
        writeFile(folder.filePath(QStringLiteral("%1.jpg").arg(code)), noiseJpeg(300, 400));
    }
    failPhotoOf(school, 200);
    const PhotoImportResult result = importPhotos(school.connection(), 1, folder.path(), gate);
    // A database failure comes back in result.error, led by the name of the file, and is not
    // thrown.
    QVERIFY2(result.error.startsWith(QStringLiteral("200.jpg: ")), qPrintable(result.error));
    QVERIFY2(result.error.contains(QStringLiteral("boom")), qPrintable(result.error));
    QCOMPARE(result.stored, 1);
    // The files go in name order, each with its own commit: 100 stays, 200 is rolled back and 300
    // is not tried.
    QCOMPARE(photoRows(school), QStringLiteral("100:160x190"));
    QCOMPARE(result.record.tables[0].written, std::int64_t(1));
}

void PhotoImportTest::progressAndCancelBetweenFiles_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("cancelAt"); // -1: never
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("photos");
    // Three files give four calls, the first before any file is done. 2.jpg has no student but
    // still moves the progress from 1/3 to 2/3. Returning false at 2/3 ends the calls, so 3.jpg is
    // not stored while photo 1 stays.
    addRowsPerProvider(
        "every file", -1, QStringLiteral("0/3 1/3 2/3 3/3"), QStringLiteral("1:160x190;3:160x190"));
    addRowsPerProvider(
        "cancelled after two files", 2, QStringLiteral("0/3 1/3 2/3"), QStringLiteral("1:160x190"));
}

// Files that are skipped count as done; Cancel stops between two files.
void PhotoImportTest::progressAndCancelBetweenFiles()
{
    QFETCH(QString, provider);
    QFETCH(int, cancelAt);
    QFETCH(QString, calls);
    QFETCH(QString, photos);
    SchoolFixture school(1, provider);
    QTemporaryDir folder;
    addBareStudent(school, 1);
    addBareStudent(school, 3);
    writeFile(folder.filePath(QStringLiteral("1.jpg")), noiseJpeg(300, 400));
    writeFile(folder.filePath(QStringLiteral("2.jpg")), noiseJpeg(300, 400));
    writeFile(folder.filePath(QStringLiteral("3.jpg")), noiseJpeg(300, 400));
    QStringList seen;
    const PhotoImportResult result
        = importPhotos(school.connection(), 1, folder.path(), gate, [&](int done, int total) {
              seen << QStringLiteral("%1/%2").arg(done).arg(total);
              return done != cancelAt;
          });
    QCOMPARE(seen.join(QLatin1Char(' ')), calls);
    QCOMPARE(result.cancelled, cancelAt >= 0);
    QCOMPARE(photoRows(school), photos);
}

void PhotoImportTest::refusesAFolderItCannotRead()
{
    SchoolFixture school(1);
    QTemporaryDir temporary;
    const QString missing = temporary.filePath(QStringLiteral("missing"));
    try {
        importPhotos(school.connection(), 1, missing, gate);
        // A missing folder is thrown as an Error, unlike the failure of a single file; reaching
        // this line means that the import returned normally.
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(
            error.message(), QStringLiteral("پوشه «%1» وجود ندارد.").arg(QDir::toNativeSeparators(missing)));
    }
}

SABT_TEST(PhotoImportTest)
#include "tst_photoimport.moc"
