// Paths and names quoted in a Persian sentence read left to right.
#include "support/TestRegistry.h"

#include "widgets/BidiText.h"

#include <QTest>

using namespace sabt;

class BidiTextTest : public QObject {
    Q_OBJECT
private slots:
    void quotesReadLeftToRight_data();
    void quotesReadLeftToRight();
};

void BidiTextTest::quotesReadLeftToRight_data()
{
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a path") << QStringLiteral("پوشه «/tmp/v» وجود ندارد.")
                            << QStringLiteral("پوشه «") + lri + QStringLiteral("/tmp/v") + pdi
            + QStringLiteral("» وجود ندارد.");
    QTest::newRow("a path with a Persian folder and a name")
        << QStringLiteral("پرونده «C:\\عکس ها\\a.abs» ساخته نشد: پوشه «D:\\x» را نمي توان ساخت.")
        << QStringLiteral("پرونده «") + lri + QStringLiteral("C:\\عکس ها\\a.abs") + pdi
            + QStringLiteral("» ساخته نشد: پوشه «") + lri + QStringLiteral("D:\\x") + pdi
            + QStringLiteral("» را نمي توان ساخت.");
    QTest::newRow("nothing quoted") << QStringLiteral("كد اصلاح شد") << QStringLiteral("كد اصلاح شد");
    QTest::newRow("a quote left open") << QStringLiteral("جدول «Regions") << QStringLiteral("جدول «Regions");
}

void BidiTextTest::quotesReadLeftToRight()
{
    QFETCH(QString, sentence);
    QFETCH(QString, shown);
    QCOMPARE(withQuotesLeftToRight(sentence), shown);
}

SABT_TEST(BidiTextTest)
#include "tst_biditext.moc"
