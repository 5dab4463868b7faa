/*
 * Generates the demo databases once into a temporary folder, then opens each listed file through
 * each file provider and checks what detectContext makes of it. The rows fix kind, code and
 * companion flag exactly. Years depend on the generated data, so they are checked by range and by
 * their relation to each other.
 */
#include "support/SchoolProviders.h"
#include "support/TestRegistry.h"

#include "connect/ContextDetection.h"
#include "demo/DemoGenerator.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// The context a connection detects in each demo school database, opened
// both ways: the demo databases are what a new user connects to first.
class DemoDatabasesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void context_data();
    void context();

private:
    // Lives as long as the test object; the demo files are deleted with it.
    QTemporaryDir m_dir;
};

void DemoDatabasesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Runs once before the rows, which all share these files and only read them.
    generateDemo({m_dir.path(), 40, 0, 11});
}

void DemoDatabasesTest::context_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("companion");

    struct Row {
        const char *file;
        int kind;
        const char *code;
        bool companion;
    };
    // The companion's kind 1 and code 12345 come from its file name, where d12345 follows the
    // prefix.
    const Row rows[] = {
        {"Niro12345.sqlite", 1, "12345", false},
        {"niro5000.sqlite", 2, "5000", false},
        {"Rahnamaee10002.sqlite", 3, "10002", false},
        {"Tosifi123.sqlite", 6, "123", false},
        {"kelvaro_d12345.sqlite", 1, "12345", true},
    };
    for (const QString &provider : test::fileProviders()) {
        for (const Row &row : rows) {
            QTest::addRow("%s %s", qPrintable(provider), row.file)
                << provider << QString::fromLatin1(row.file) << row.kind << QString::fromLatin1(row.code)
                << row.companion;
        }
    }
}

void DemoDatabasesTest::context()
{
    QFETCH(QString, provider);
    QFETCH(QString, file);
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(bool, companion);

    auto connection = test::openSchoolFile(provider, m_dir.filePath(file));
    WorkingContext context;
    const DetectedSchool school = detectContext(*connection, context);

    QCOMPARE(context.madrese, kind);
    QCOMPARE(context.schCode, code);
    QCOMPARE(school.companion, companion);
    if (companion) {
        // The context started empty, so a year of 0 shows that none was taken from a companion.
        QCOMPARE(context.timeyear, 0);
        QVERIFY(school.schoolLabel.isEmpty());
        return;
    }
    // Must come first: a school without an open year would leave timeyear at 0 and the source year
    // at -1.
    QVERIFY(school.current.has_value());
    QVERIFY(context.timeyear > 0);
    QVERIFY(context.timedore >= 1 && context.timedore <= 6);
    QCOMPARE(context.timeyear2, context.timeyear - 1);
    QCOMPARE(context.timedore2, context.timedore);
    QVERIFY(!school.schoolName.isEmpty());
    // The codes here have no leading zeros, so the code from the file name equals the one shown in
    // the label.
    QCOMPARE(school.schoolLabel, code + QStringLiteral("  ") + school.schoolName);
}

SABT_TEST(DemoDatabasesTest)
#include "tst_demodatabases.moc"
