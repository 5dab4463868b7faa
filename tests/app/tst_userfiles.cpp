/*
 * Checks that makePrivateFolder creates a folder, with missing parents where needed, that only its
 * owner can enter, and that it accepts one that already exists.
 */
#include "support/TestRegistry.h"

#include "changelog/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace sabt;

// What the program keeps per user: its data folder.
class UserFilesTest : public QObject {
    Q_OBJECT
private slots:
    void dataFolderIsTheOwnersOnly_data();
    void dataFolderIsTheOwnersOnly();
};

void UserFilesTest::dataFolderIsTheOwnersOnly_data()
{
    QTest::addColumn<QString>("folder"); // under a temporary folder
    QTest::newRow("a new folder") << QStringLiteral("sabt");
    QTest::newRow("a new folder in new parents") << QStringLiteral(".local/share/sabt");
}

// Made 0700 from the start, even where the umask would let everyone read.
void UserFilesTest::dataFolderIsTheOwnersOnly()
{
    QFETCH(QString, folder);
    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath(folder);
#ifdef Q_OS_UNIX
    // The umask belongs to the whole process. At 0 it masks nothing, so 0700 can come only from
    // the function itself.
    const mode_t mask = umask(0);
#endif
    const bool made = makePrivateFolder(path);
#ifdef Q_OS_UNIX
    // Restored before the first check, since a failing QVERIFY returns from the test at once.
    umask(mask);
#endif
    QVERIFY(made);
    QVERIFY(QFileInfo(path).isDir());
#ifdef Q_OS_UNIX
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
#endif
    QVERIFY(makePrivateFolder(path));
}

SABT_TEST(UserFilesTest)
#include "tst_userfiles.moc"
