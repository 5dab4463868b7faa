/*
 * Feeds argument lists to LaunchOptions::parse and checks either the options that come back or
 * that a usage error is thrown. Rows are mostly written as one string and split at spaces, so a
 * value in them cannot hold a space. The accepted rows cover both orders of the two options and
 * the --name=value form; the rejected ones include a server named without a database.
 */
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
    QTest::addColumn<QString>("screenshotFolder");
    const auto args = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    // The enumerators travel as int, so the column needs no meta-type for Provider.
    const int sqlite = int(Provider::Sqlite);
    const int sqlServer = int(Provider::SqlServer);
    // An empty list is passed directly: splitting an empty string would give one empty argument,
    // not none. The provider 0 is a filler, as parse() compares it only when a database is
    // expected.
    QTest::newRow("nothing") << QStringList() << false << 0 << QString() << QString();
    QTest::newRow("a database file") << args("--db a.sqlite") << true << sqlite << QStringLiteral("a.sqlite")
                                     << QString();
    QTest::newRow("a server database")
        << args("-S host -d Niro1") << true << sqlServer << QStringLiteral("Niro1") << QString();
    QTest::newRow("screenshots of a database") << args("--db a.sqlite --screenshot shots") << true << sqlite
                                               << QStringLiteral("a.sqlite") << QStringLiteral("shots");
    QTest::newRow("screenshots before the database")
        << args("--screenshot shots --db a.sqlite") << true << sqlite << QStringLiteral("a.sqlite")
        << QStringLiteral("shots");
    QTest::newRow("options written NAME=VALUE") << args("--screenshot=shots --db=a.sqlite") << true << sqlite
                                                << QStringLiteral("a.sqlite") << QStringLiteral("shots");
    QTest::newRow("screenshots without a database")
        << args("--screenshot shots") << false << 0 << QString() << QStringLiteral("shots");
}

void LaunchOptionsTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, hasDatabase);
    QFETCH(int, provider);
    QFETCH(QString, database);
    QFETCH(QString, screenshotFolder);
    const LaunchOptions options = LaunchOptions::parse(arguments);
    QCOMPARE(options.database.has_value(), hasDatabase);
    // The optional may be read only when it holds a value. The check above has already ended the
    // test on a mismatch, so hasDatabase can stand for it here.
    if (hasDatabase) {
        QCOMPARE(int(options.database->provider), provider);
        QCOMPARE(options.database->database, database);
    }
    QCOMPARE(options.screenshotFolder, screenshotFolder);
}

void LaunchOptionsTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto args = [](const char *text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); };
    QTest::newRow("screenshot without a folder") << args("--screenshot");
    QTest::newRow("empty screenshot folder") << args("--screenshot=");
    QTest::newRow("a tab is no option") << args("--screenshot shots --tab 2");
    QTest::newRow("unknown argument") << args("--db a.sqlite --colour red");
    QTest::newRow("database half named") << args("-S host");
    // NAME=VALUE is accepted for the long --screenshot and --db, but not for a short option.
    QTest::newRow("short option written NAME=VALUE") << args("-S=host -d Niro1");
}

void LaunchOptionsTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    // An exception of another type fails the test too, not just the absence of one.
    QVERIFY_THROWS_EXCEPTION(cli::UsageError, LaunchOptions::parse(arguments));
}

SABT_TEST(LaunchOptionsTest)
#include "tst_launchoptions.moc"
