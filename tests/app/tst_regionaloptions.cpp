/*
 * Checks the life of the regional options file: it is written under a unique name, named in a
 * command line, and removed once the command that reads it has ended. The writing tests compare
 * the exact bytes on disk, and the command tests compare text only, without running anything. The
 * last tests hand a real file and a not yet started shell process to CommandOnFile, then watch for
 * the file to disappear.
 */
#include "support/TestRegistry.h"

#include "app/RegionalOptions.h"
#include "db/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

class RegionalOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void fileHoldsExactlyTheTwoLines();
    void eachWriteMakesAFileOfItsOwn();
    void unwritableFolderIsAnError();
    void command_data();
    void command();
    void fileGoesWhenTheCommandHasEnded_data();
    void fileGoesWhenTheCommandHasEnded();
#ifndef Q_OS_WIN
    void programEndingFirstWaitsForTheCommand();
#endif
};

namespace {
// Opened without the Text flag, so carriage returns reach the comparison unchanged on every
// platform. A file that can't be opened reads as empty, which then fails against the expected
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
// A process for a shell command line of the system's own shell.
std::unique_ptr<QProcess> shell(const QString &commandLine)
{
    // The process is only configured here; CommandOnFile takes it over and starts it.
    auto process = std::make_unique<QProcess>();
#ifdef Q_OS_WIN
    process->setProgram(QStringLiteral("cmd.exe"));
    process->setArguments({ QStringLiteral("/c"), commandLine });
#else
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setArguments({ QStringLiteral("-c"), commandLine });
#endif
    return process;
}
} // namespace

void RegionalOptionsTest::fileHoldsExactlyTheTwoLines()
{
    QTemporaryDir dir;
    const QString path = writeRegionalOptions(dir.path());
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QVERIFY2(QFileInfo(path).fileName().startsWith(QStringLiteral("regopts-")), qPrintable(path));
    QVERIFY2(path.endsWith(QStringLiteral(".txt")), qPrintable(path));
    // A carriage return and line feed separate the two lines, and nothing follows the second.
    QCOMPARE(readAll(path), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
}

// Another user's file of the old fixed name, which this user could not
// write, is neither opened nor in the way; two starts make two files.
void RegionalOptionsTest::eachWriteMakesAFileOfItsOwn()
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("regopts.txt"));
    {
        // The inner block closes the file, which flushes its bytes, before the permissions change.
        QFile old(foreign);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200, 'x'));
    }
    // Read-only, and at 200 bytes longer than the 39 that get written, so any reuse of this file
    // would show in the comparisons below.
    QVERIFY(QFile::setPermissions(foreign, QFile::ReadOwner));
    const QString first = writeRegionalOptions(dir.path());
    const QString second = writeRegionalOptions(dir.path());
    QVERIFY(first != second);
    QCOMPARE(readAll(first), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
    QCOMPARE(readAll(second), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
    QCOMPARE(readAll(foreign), QByteArray(200, 'x'));
}

void RegionalOptionsTest::unwritableFolderIsAnError()
{
    QTemporaryDir dir;
    try {
        // The folder is never created, so no file can be made in it; the error must still mention
        // the file by the start of its name.
        writeRegionalOptions(dir.filePath(QStringLiteral("no such folder")));
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("regopts-")), qPrintable(e.message()));
    }
}

void RegionalOptionsTest::command_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("command");

    QTest::newRow("file in the user's temporary folder")
        << QStringLiteral("C:\\Users\\ali\\AppData\\Local\\Temp\\regopts-a1B2c3.txt")
        << QStringLiteral("C:\\Windows")
        << QStringLiteral(
               "rundll32.exe shell32,Control_RunDLL intl.cpl,,/f:\"C:\\Users\\ali\\AppData\\Local\\Temp\\"
               "regopts-a1B2c3.txt\" /s:\"C:\\Windows\\I386\"");
    // Blanks need no escaping because both paths stand in double quotes.
    QTest::newRow("blanks and Persian letters stay inside the quotes")
        << QStringLiteral("C:\\Users\\علی رضا\\Temp\\regopts-x.txt") << QStringLiteral("D:\\Setup Files")
        << QStringLiteral("rundll32.exe shell32,Control_RunDLL intl.cpl,,/f:\"C:\\Users\\علی رضا\\Temp\\"
                          "regopts-x.txt\" /s:\"D:\\Setup Files\\I386\"");
    // The quote after x would close the quoted path early and leave "& calc &" outside it, so the
    // expected result is an empty command.
    QTest::newRow("quote in the file's path gives no command")
        << QStringLiteral("C:\\x\" & calc & \"\\regopts-x.txt") << QStringLiteral("C:\\Windows") << QString();
    // One bad path is enough: the file's path is fine here, yet the whole command must be empty.
    QTest::newRow("quote in the setup folder gives no command")
        << QStringLiteral("C:\\Temp\\regopts-x.txt") << QStringLiteral("C:\\\" /x") << QString();
}

void RegionalOptionsTest::command()
{
    QFETCH(QString, file);
    QFETCH(QString, setup);
    QFETCH(QString, command);
    QCOMPARE(regionalSettingsCommand(file, setup), command);
}

void RegionalOptionsTest::fileGoesWhenTheCommandHasEnded_data()
{
    QTest::addColumn<bool>("startable");
    QTest::newRow("the command ends with a failure") << true;
    QTest::newRow("the command cannot start") << false;
}

// Nothing is left in the temporary folder once the regional command is over,
// while the program goes on running.
void RegionalOptionsTest::fileGoesWhenTheCommandHasEnded()
{
    QFETCH(bool, startable);
    QTemporaryDir dir;
    const QString file = writeRegionalOptions(dir.path());
    std::unique_ptr<QProcess> process = shell(QStringLiteral("exit 3"));
    // Only the program is replaced. QProcess emits no finished signal when a start fails, so this
    // row covers removal by another route than the first.
    if (!startable)
        process->setProgram(dir.filePath(QStringLiteral("no such program")));
    // Kept in a named variable so that it outlives the wait below; otherwise its destructor, not
    // the end of the command, could be what removes the file.
    const CommandOnFile command(file, std::move(process));
    // Polls while running the event loop, which lets the process report its end; 10 seconds is the
    // limit, not the usual wait.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file), 10000);
}

#ifndef Q_OS_WIN
// The program closed at once: the end waits for the command, which reads the
// file after a while, then removes it.
void RegionalOptionsTest::programEndingFirstWaitsForTheCommand()
{
    QTemporaryDir dir;
    const QString file = writeRegionalOptions(dir.path());
    const QString copy = dir.filePath(QStringLiteral("read by the command"));
    {
        // The block ends the object's life at once, while the shell still sleeps. If the
        // destructor removed the file before the command was over, cat would find nothing to copy.
        // The single quotes are needed because the copy's name contains blanks.
        const CommandOnFile command(
            file, shell(QStringLiteral("sleep 0.5; cat '%1' > '%2'").arg(file, copy)));
    }
    QCOMPARE(readAll(copy), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
    QVERIFY(!QFileInfo::exists(file));
}
#endif

SABT_TEST(RegionalOptionsTest)
#include "tst_regionaloptions.moc"
