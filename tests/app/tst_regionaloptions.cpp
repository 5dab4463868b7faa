#include "support/TestRegistry.h"

#include "app/RegionalOptions.h"
#include "db/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

class RegionalOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void fileHoldsExactlyTheTwoLines();
    void secondWriteOverwrites();
    void unwritableFolderIsAnError();
    void command_data();
    void command();
};

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

void RegionalOptionsTest::fileHoldsExactlyTheTwoLines()
{
    QTemporaryDir dir;
    const QString path = writeRegionalOptions(dir.path());
    QCOMPARE(path, dir.filePath(QStringLiteral("regopts.txt")));
    QCOMPARE(readAll(path), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
}

void RegionalOptionsTest::secondWriteOverwrites()
{
    QTemporaryDir dir;
    {
        QFile old(dir.filePath(QStringLiteral("regopts.txt")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200, 'x'));
    }
    writeRegionalOptions(dir.path());
    const QString path = writeRegionalOptions(dir.path());
    QCOMPARE(readAll(path), QByteArray("[RegionalSettings]\r\nUserLocale=00000429"));
}

void RegionalOptionsTest::unwritableFolderIsAnError()
{
    QTemporaryDir dir;
    try {
        writeRegionalOptions(dir.filePath(QStringLiteral("no such folder")));
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY(e.message().contains(QStringLiteral("regopts.txt")));
    }
}

void RegionalOptionsTest::command_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("command");

    QTest::newRow("temp folder with its trailing backslash")
        << QStringLiteral("C:\\Users\\ali\\AppData\\Local\\Temp\\") << QStringLiteral("C:\\Windows")
        << QStringLiteral(
               "rundll32.exe shell32,Control_RunDLL intl.cpl,,/f:\"C:\\Users\\ali\\AppData\\Local\\Temp\\"
               "\\regopts.txt\" /s:\"C:\\Windows\\I386\"");
    QTest::newRow("blanks and Persian letters stay inside the quotes")
        << QStringLiteral("C:\\Users\\علی رضا\\Temp\\") << QStringLiteral("D:\\Setup Files")
        << QStringLiteral("rundll32.exe shell32,Control_RunDLL intl.cpl,,/f:\"C:\\Users\\علی رضا\\Temp\\"
                          "\\regopts.txt\" /s:\"D:\\Setup Files\\I386\"");
    QTest::newRow("quote in the temp folder gives no command")
        << QStringLiteral("C:\\x\" & calc & \"\\") << QStringLiteral("C:\\Windows") << QString();
    QTest::newRow("quote in the setup folder gives no command")
        << QStringLiteral("C:\\Temp\\") << QStringLiteral("C:\\\" /x") << QString();
}

void RegionalOptionsTest::command()
{
    QFETCH(QString, temp);
    QFETCH(QString, setup);
    QFETCH(QString, command);
    QCOMPARE(regionalSettingsCommand(temp, setup), command);
}

SABT_TEST(RegionalOptionsTest)
#include "tst_regionaloptions.moc"
