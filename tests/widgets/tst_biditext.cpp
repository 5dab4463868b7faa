// Paths, names, extensions and year ranges in a Persian sentence read left
// to right.
#include "support/TestRegistry.h"

#include "connect/SchoolFolder.h"
#include "db/Error.h"
#include "widgets/BidiText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// Two tables of sentences go through rightToLeftLine and are compared character for character, and
// a last test feeds it a real error message. The invisible isolate marks count too, so one
// missing, doubled or misplaced fails the row.
class BidiTextTest : public QObject {
    Q_OBJECT
private slots:
    void quotesReadLeftToRight_data();
    void quotesReadLeftToRight();
    void rightToLeftLines_data();
    void rightToLeftLines();
    void notFoundMessageReadsAsWritten();
};

void BidiTextTest::quotesReadLeftToRight_data()
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. These rows spell the marks out
    // instead of calling leftToRight, so they still fail if the helper and rightToLeftLine both
    // change to other marks.
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a path") << QStringLiteral("پوشه «/tmp/v» وجود ندارد.")
                            << QStringLiteral("پوشه «") + lri + QStringLiteral("/tmp/v") + pdi
            + QStringLiteral("» وجود ندارد.");
    // The marks go inside the guillemets, and each quotation gets its own pair. The blank and the
    // Persian folder name do not end the isolate; it runs on to the closing quote.
    QTest::newRow("a path with a Persian folder and a name")
        << QStringLiteral("پرونده «C:\\عکس ها\\a.abs» ساخته نشد: پوشه «D:\\x» را نمي توان ساخت.")
        << QStringLiteral("پرونده «") + lri + QStringLiteral("C:\\عکس ها\\a.abs") + pdi
            + QStringLiteral("» ساخته نشد: پوشه «") + lri + QStringLiteral("D:\\x") + pdi
            + QStringLiteral("» را نمي توان ساخت.");
    QTest::newRow("nothing quoted") << QStringLiteral("كد اصلاح شد") << QStringLiteral("كد اصلاح شد");
    // Without a closing quote an isolate has no end, so the sentence comes back unchanged.
    QTest::newRow("a quote left open") << QStringLiteral("جدول «Regions") << QStringLiteral("جدول «Regions");
}

void BidiTextTest::quotesReadLeftToRight()
{
    QFETCH(QString, sentence);
    QFETCH(QString, shown);
    QCOMPARE(rightToLeftLine(sentence), shown);
}

void BidiTextTest::rightToLeftLines_data()
{
    const auto ltr = [](const char *text) { return leftToRight(QString::fromUtf8(text)); };
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("shown");
    // Outside quotes a run ends before the Persian comma, and for .db before both the bracket and
    // the full stop.
    QTest::newRow("extensions between Persian words")
        << QStringLiteral("فایلی با پسوند .sqlite، .sqlite3 یا .db).")
        << QStringLiteral("فایلی با پسوند ") + ltr(".sqlite") + QStringLiteral("، ") + ltr(".sqlite3")
            + QStringLiteral(" یا ") + ltr(".db") + QStringLiteral(").");
    QTest::newRow("a year range, the full stop outside")
        << QStringLiteral("سال 96-97.") << QStringLiteral("سال ") + ltr("96-97") + QStringLiteral(".");
    QTest::newRow("a year range in Persian digits")
        << QStringLiteral("سال ۹۶-۹۷") << QStringLiteral("سال ") + ltr("۹۶-۹۷");
    // A mark in front belongs to the run, here the hyphen, unlike one at the end such as the full
    // stop after 96-97.
    QTest::newRow("a year alone") << QStringLiteral("-97") << ltr("-97");
    QTest::newRow("a path without blanks, the colon outside") << QStringLiteral(
        "پوشه /a/b: خالي") << QStringLiteral("پوشه ") + ltr("/a/b") + QStringLiteral(": خالي");
    QTest::newRow("quoted and unquoted")
        << QStringLiteral("پایگاه «Niro 1» در پوشه «/tmp/x» پیدا نشد (.db)")
        << QStringLiteral("پایگاه «") + ltr("Niro 1") + QStringLiteral("» در پوشه «") + ltr("/tmp/x")
            + QStringLiteral("» پیدا نشد (") + ltr(".db") + QStringLiteral(")");
    // A blank parts each word from its number, so neither Regions nor 12 has a mark in front or
    // inside, and no isolate is added.
    QTest::newRow("numbers and Latin words stay as they are")
        << QStringLiteral("2 جدول در پرونده مرجع نوشته شد: Regions 12، Ostans 3.")
        << QStringLiteral("2 جدول در پرونده مرجع نوشته شد: Regions 12، Ostans 3.");
    QTest::newRow("marks without a letter or digit stay")
        << QStringLiteral("… - / :") << QStringLiteral("… - / :");
    // A second pass must not nest another pair of marks.
    QTest::newRow("isolated already") << ltr("-97") << ltr("-97");
}

void BidiTextTest::rightToLeftLines()
{
    QFETCH(QString, sentence);
    QFETCH(QString, shown);
    QCOMPARE(rightToLeftLine(sentence), shown);
}

// The message of a database file not found, as a message box shows it: the
// folder and the name quoted, each extension isolated.
void BidiTextTest::notFoundMessageReadsAsWritten()
{
    QTemporaryDir folder;
    QString message;
    try {
        // The folder is new and empty, so the search has to throw. If it did not, message would
        // stay empty and the checks below would fail.
        SchoolFolder(folder.path()).findFile(QStringLiteral("Niro12345"));
    } catch (const Error &error) {
        message = rightToLeftLine(error.message());
    }
    // The closing mark is part of the text looked for, so .sqlite3 in the message cannot stand in
    // for .sqlite.
    for (const char *extension : { ".sqlite", ".sqlite3", ".db" })
        QVERIFY2(message.contains(leftToRight(QLatin1String(extension))), qPrintable(message));
    QVERIFY2(message.contains(
                 QStringLiteral("«") + leftToRight(QStringLiteral("Niro12345")) + QStringLiteral("»")),
        qPrintable(message));
}

SABT_TEST(BidiTextTest)
#include "tst_biditext.moc"
