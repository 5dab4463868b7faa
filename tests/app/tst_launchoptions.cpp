#include "support/TestRegistry.h"

#include "app/LaunchOptions.h"

#include <QTest>

using namespace sabt;

class LaunchOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void usageErrors_data();
    void usageErrors();
};

void LaunchOptionsTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("database");
    QTest::addColumn<QString>("screenshot");
    QTest::addColumn<int>("tab");
    const auto args = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    QTest::newRow("nothing") << QStringList() << QStringList() << QString() << 1;
    QTest::newRow("a database") << args("--db a.sqlite") << args("--db a.sqlite") << QString() << 1;
    QTest::newRow("a server database") << args("-S host -d Niro1 -U sa") << args("-S host -d Niro1 -U sa")
                                       << QString() << 1;
    QTest::newRow("screenshot of a tab") << args("--db a.sqlite --screenshot x.png --tab 3")
                                         << args("--db a.sqlite") << QStringLiteral("x.png") << 3;
    QTest::newRow("screenshot before the database") << args("--screenshot x.png --db a.sqlite")
                                                    << args("--db a.sqlite") << QStringLiteral("x.png") << 1;
}

void LaunchOptionsTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, database);
    QFETCH(QString, screenshot);
    QFETCH(int, tab);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    QCOMPARE(options.databaseArguments, database);
    QCOMPARE(options.screenshot, screenshot);
    QCOMPARE(options.tab, tab);
}

void LaunchOptionsTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto args = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    QTest::newRow("screenshot without a file") << args("--screenshot");
    QTest::newRow("tab without a screenshot") << args("--tab 2");
    QTest::newRow("tab out of range") << args("--screenshot x.png --tab 5");
    QTest::newRow("tab that is no number") << args("--screenshot x.png --tab two");
    QTest::newRow("tab without a number") << args("--screenshot x.png --tab");
}

void LaunchOptionsTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QVERIFY_THROWS_EXCEPTION(LaunchOptions::UsageError, LaunchOptions::parse(arguments));
}

SABT_TEST(LaunchOptionsTest)
#include "tst_launchoptions.moc"
