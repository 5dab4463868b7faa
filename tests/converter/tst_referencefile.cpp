// Where the local reference file is, and how it is opened or refused.
#include "ConverterFixture.h"
#include "support/TestRegistry.h"

#include "db/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace sabt;
using test::LocalFile;

// Opening creates an absent file, and an unusable file or folder ends in an Error that carries the
// native form of the path. The opening tests take a fresh path from LocalFile, put an obstacle
// there if the case needs one, and then open it. The tests of the default place only compare paths
// that LocalReferenceFile works out, so they create no file.
class ReferenceFileTest : public QObject {
    Q_OBJECT
private slots:
    void missingFileIsCreatedEmpty();
    void unusableFileIsRefusedWithItsPath_data();
    void unusableFileIsRefusedWithItsPath();
    void folderThatCannotBeMadeSaysSo();
    void defaultIsInTheProgramFolder();
    void installedProgramUsesTheDataFolder_data();
    void installedProgramUsesTheDataFolder();
};

void ReferenceFileTest::missingFileIsCreatedEmpty()
{
    LocalFile file;
    QVERIFY(!QFileInfo::exists(file.path()));
    file.open();
    QVERIFY(QFileInfo(file.path()).isFile());
    QCOMPARE(file.tables(), QStringLiteral("-"));
}

void ReferenceFileTest::unusableFileIsRefusedWithItsPath_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("folder");
    QTest::newRow("text file") << QByteArray("these are not the tables you are looking for\n") << false;
    // The length is given because the literal holds a zero byte, where the constructor would
    // otherwise stop. The 15 characters, the zero and 0x10 make 17 bytes; the literal's own
    // terminator is the 18th.
    QTest::newRow("truncated database header") << QByteArray("SQLite format 3\0\x10", 18) << false;
    QTest::newRow("a folder of that name") << QByteArray() << true;
}

void ReferenceFileTest::unusableFileIsRefusedWithItsPath()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);
    LocalFile file;
    if (folder) {
        // The folder takes the very path of the file, so the path exists but is not a file.
        QVERIFY(QDir().mkpath(file.path()));
    } else {
        // The QFile ends with this block, which flushes and closes it before the file is opened
        // below.
        QFile out(file.path());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The 4096 filler bytes keep both contents from being refused merely for being short.
        out.write(content.append(QByteArray(4096, 'x')));
    }
    try {
        file.open();
        QFAIL("the file was opened");
    } catch (const Error &error) {
        QCOMPARE(error.message(),
            QStringLiteral("Cannot open \"%1\" database file").arg(QDir::toNativeSeparators(file.path())));
    }
}

// Permissions do not stop root: a folder that cannot exist is one whose
// parent is a file.
void ReferenceFileTest::folderThatCannotBeMadeSaysSo()
{
    LocalFile file;
    const QString blocker = QDir(file.folder()).filePath(QStringLiteral("plain-file"));
    QFile out(blocker);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.close();
    // The path runs through the plain file, so making the folder "sub" must fail before there is a
    // file to create.
    const QString path = QDir(blocker).filePath(QStringLiteral("sub/") + LocalReferenceFile::fileName());
    try {
        LocalReferenceFile::open(path);
        QFAIL("the file was created");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("ساخته نشد")), qPrintable(error.message()));
    }
}

void ReferenceFileTest::defaultIsInTheProgramFolder()
{
    QCOMPARE(LocalReferenceFile::defaultPath(),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("prikelvarodb.abs")));
}

void ReferenceFileTest::installedProgramUsesTheDataFolder_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::newRow("packaged, even when the user may write there") << QStringLiteral("/usr/bin");
    // This row ends in a slash and the next names no existing folder; neither may change the
    // answer.
    QTest::newRow("installed by make install") << QStringLiteral("/usr/local/bin/");
    QTest::newRow("a folder that does not exist") << QStringLiteral("/nonexistent/sabt/bin");
}

void ReferenceFileTest::installedProgramUsesTheDataFolder()
{
    QFETCH(QString, programFolder);
    // The expected path does not contain the program folder, so the rows share one answer.
    QCOMPARE(LocalReferenceFile::defaultPathFor(programFolder),
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("prikelvarodb.abs")));
}

SABT_TEST(ReferenceFileTest)
#include "tst_referencefile.moc"
