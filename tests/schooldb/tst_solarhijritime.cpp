#include "support/TestRegistry.h"

#include "schooldb/SolarHijriTime.h"

#include <QTest>

using namespace sabt;

class SolarHijriTimeTest : public QObject {
    Q_OBJECT
private slots:
    void localMoments_data();
    void localMoments();
    void keptTimeIsShownOnTheLocalClock();
};

void SolarHijriTimeTest::localMoments_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("persian");
    QTest::addColumn<QString>("shown");
    const auto local = [](int y, int m, int d, int h, int min, int s) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s));
    };
    QTest::newRow("last second of 1404")
        << local(2026, 3, 20, 23, 59, 59) << false << QStringLiteral("1404/12/29 23:59:59");
    QTest::newRow("Nowruz 1405") << local(2026, 3, 21, 0, 0, 0) << false
                                 << QStringLiteral("1405/01/01 00:00:00");
    QTest::newRow("leap day of 1403")
        << local(2025, 3, 20, 12, 0, 0) << false << QStringLiteral("1403/12/30 12:00:00");
    QTest::newRow("Gregorian 2000") << local(2000, 1, 1, 8, 5, 9) << false
                                    << QStringLiteral("1378/10/11 08:05:09");
    QTest::newRow("Persian digits") << local(2026, 12, 17, 22, 39, 11) << true
                                    << QStringLiteral("۱۴۰۵/۰۹/۲۶ ۲۲:۳۹:۱۱");
    QTest::newRow("no moment") << QDateTime() << true << QString();
}

void SolarHijriTimeTest::localMoments()
{
    QFETCH(QDateTime, moment);
    QFETCH(bool, persian);
    QFETCH(QString, shown);
    QCOMPARE(solarHijriText(moment, persian ? Digits::Persian : Digits::Ascii), shown);
}

// The log keeps UTC: the text shows the same moment as the local clock
// reads it; a text that is no time shows nothing.
void SolarHijriTimeTest::keptTimeIsShownOnTheLocalClock()
{
    const QDateTime utc(QDate(2026, 3, 20), QTime(21, 0), Qt::UTC);
    QCOMPARE(solarHijriText(QStringLiteral("2026-03-20T21:00:00.000Z"), Digits::Ascii),
        solarHijriText(utc.toLocalTime(), Digits::Ascii));
    QCOMPARE(solarHijriText(QStringLiteral("yesterday"), Digits::Ascii), QString());
}

SABT_TEST(SolarHijriTimeTest)
#include "tst_solarhijritime.moc"
