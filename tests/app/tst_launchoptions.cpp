#include "support/TestRegistry.h"

#include "app/LaunchOptions.h"
#include "cli/UsageError.h"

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
    QTest::addColumn<bool>("hasDatabase");
    QTest::addColumn<int>("provider");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("screenshot");
    QTest::addColumn<int>("tab");
    const auto args = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    const int sqlite = int(Provider::Sqlite);
    const int sqlServer = int(Provider::SqlServer);
    QTest::newRow("nothing") << QStringList() << false << 0 << QString() << QString() << 1;
    QTest::newRow("a database file") << args("--db a.sqlite") << true << sqlite << QStringLiteral("a.sqlite")
                                     << QString() << 1;
    QTest::newRow("a server database")
        << args("-S host -d Niro1") << true << sqlServer << QStringLiteral("Niro1") << QString() << 1;
    QTest::newRow("screenshot of a tab") << args("--db a.sqlite --screenshot x.png --tab 3") << true << sqlite
                                         << QStringLiteral("a.sqlite") << QStringLiteral("x.png") << 3;
    QTest::newRow("screenshot before the database")
        << args("--screenshot x.png --db a.sqlite") << true << sqlite << QStringLiteral("a.sqlite")
        << QStringLiteral("x.png") << 1;
    QTest::newRow("options written NAME=VALUE")
        << args("--screenshot=x.png --tab=4 --db=a.sqlite") << true << sqlite << QStringLiteral("a.sqlite")
        << QStringLiteral("x.png") << 4;
    QTest::newRow("screenshot without a database")
        << args("--screenshot x.png") << false << 0 << QString() << QStringLiteral("x.png") << 1;
}

void LaunchOptionsTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, hasDatabase);
    QFETCH(int, provider);
    QFETCH(QString, database);
    QFETCH(QString, screenshot);
    QFETCH(int, tab);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    QCOMPARE(options.database.has_value(), hasDatabase);
    if (hasDatabase) {
        QCOMPARE(int(options.database->provider), provider);
        QCOMPARE(options.database->database, database);
    }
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
    QTest::newRow("unknown argument") << args("--db a.sqlite --colour red");
    QTest::newRow("database half named") << args("-S host");
    QTest::newRow("empty screenshot file") << args("--screenshot= --tab 2");
    QTest::newRow("short option written NAME=VALUE") << args("-S=host -d Niro1");
}

void LaunchOptionsTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QVERIFY_THROWS_EXCEPTION(cli::UsageError, LaunchOptions::parse(arguments));
}

SABT_TEST(LaunchOptionsTest)
#include "tst_launchoptions.moc"
