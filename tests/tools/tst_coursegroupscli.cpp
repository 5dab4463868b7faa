#include "support/RunSabt.h"
#include "support/TestRegistry.h"

#include "support/SchoolFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

// A school whose current period is 95 period 1, with two groups of 94
// period 1 (two schools), one of them already in 95 period 1.
void addSchool(SchoolFixture &f)
{
    f.exec(QStringLiteral("insert into dbo.times (timeyear, timedore) values (95, 1)"));
    if (isRahnamaeeKind(f.context().madrese))
        f.exec(QStringLiteral("insert into dbo.Statuse (timeyear, timedore, State) values (95, 1, 1)"));
    else
        f.exec(QStringLiteral("insert into dbo.Status (timeyear, timedore, StartYear) values (95, 1, 1)"));
    if (!isNiroKind(f.context().madrese))
        return;
    for (const char *values : { "(12345, 94, 1, 10, 1)", "(777, 94, 1, 11, 2)", "(12345, 95, 1, 10, 1)" })
        f.exec(QStringLiteral("insert into dbo.CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode,"
                              " GroupCode) values ")
            + QLatin1String(values));
}

QString groupsOf95(SchoolFixture &f)
{
    return f.value(QStringLiteral("select SchoolCode, CourseCode, GroupCode from dbo.CourseGroups"
                                  " where TimeYear = 95 and TimeDore = 1 order by SchoolCode"));
}

QStringList transfer(std::initializer_list<const char *> more)
{
    QStringList args { QStringLiteral("course-groups") };
    for (const char *arg : more)
        args << QString::fromLatin1(arg);
    return args;
}

QStringList lines(const test::SabtRun &run)
{
    QStringList simplified;
    for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        simplified << line.simplified();
    return simplified;
}

} // namespace

// Runs the built program's course-group transfer as a user would.
class CourseGroupsCliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void previewThenYes_data();
    void previewThenYes();
    void refused_data();
    void refused();
    void usage_data();
    void usage();

private:
    QTemporaryDir m_home;
};

void CourseGroupsCliTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    QVERIFY(m_home.isValid());
}

void CourseGroupsCliTest::previewThenYes_data()
{
    test::addCommandLineProviderRows();
}

// The preview counts and changes nothing; --yes adds; a second run, in JSON,
// finds nothing left to add.
void CourseGroupsCliTest::previewThenYes()
{
    QFETCH(QString, provider);
    SchoolFixture f(1, provider);
    addSchool(f);
    const QString before = groupsOf95(f);
    const QStringList args = transfer({ "--from-year", "94", "--from-period", "1" });

    const test::SabtRun preview = test::runSabtOn(f, args, m_home.path());
    QCOMPARE(preview.status, 0);
    QVERIFY2(lines(preview).contains(QStringLiteral("added: 1")), preview.out.constData());
    QVERIFY2(lines(preview).contains(QStringLiteral("CourseGroups 1")), preview.out.constData());
    QCOMPARE(lines(preview).last(), QStringLiteral("preview: nothing was changed; --yes makes the change"));
    QCOMPARE(groupsOf95(f), before);

    const test::SabtRun done
        = test::runSabtOn(f, args + QStringList { QStringLiteral("--yes") }, m_home.path());
    QCOMPARE(done.status, 0);
    QVERIFY2(done.err.isEmpty(), done.err.constData());
    QVERIFY2(lines(done).contains(QStringLiteral("added: 1")), done.out.constData());
    QCOMPARE(lines(done).last(), QStringLiteral("total 1"));
    QCOMPARE(groupsOf95(f), QStringLiteral("777|11|2;12345|10|1"));

    const test::SabtRun again = test::runSabtOn(
        f, args + QStringList { QStringLiteral("--yes"), QStringLiteral("--json") }, m_home.path());
    QCOMPARE(again.status, 0);
    const QJsonObject json = QJsonDocument::fromJson(again.out).object();
    QCOMPARE(json.value(QStringLiteral("operation")).toString(), QStringLiteral("course-groups"));
    QCOMPARE(json.value(QStringLiteral("preview")).toBool(true), false);
    QCOMPARE(json.value(QStringLiteral("added")).toInteger(-1), qint64(0));
    QCOMPARE(json.value(QStringLiteral("fromYear")).toInteger(), qint64(94));
    QCOMPARE(json.value(QStringLiteral("year")).toInteger(), qint64(95));
    const QJsonArray tables = json.value(QStringLiteral("tables")).toArray();
    QCOMPARE(tables.size(), qsizetype(1));
    QCOMPARE(tables.first().toObject().value(QStringLiteral("written")).toInteger(-1), qint64(0));
    QCOMPARE(groupsOf95(f), QStringLiteral("777|11|2;12345|10|1"));
}

void CourseGroupsCliTest::refused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("a Rahnamaee school")
        << 3 << transfer({ "--from-year", "94", "--from-period", "1", "--yes" })
        << QStringLiteral("پشتیبانی نمی‌شود");
    QTest::newRow("period 7") << 1 << transfer({ "--from-year", "94", "--from-period", "7", "--yes" })
                              << QStringLiteral("دوره مبدا 7");
    QTest::newRow("year 201") << 1 << transfer({ "--from-year", "201", "--from-period", "1", "--yes" })
                              << QStringLiteral("سال مبدا 201");
}

void CourseGroupsCliTest::refused()
{
    QFETCH(int, kind);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    SchoolFixture f(kind);
    addSchool(f);

    const test::SabtRun r = test::runSabtOn(f, args, m_home.path());
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    if (isNiroKind(kind))
        QCOMPARE(groupsOf95(f), QStringLiteral("12345|10|1"));
}

void CourseGroupsCliTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("without --from-year") << transfer({ "--from-period", "1" });
    QTest::newRow("without --from-period") << transfer({ "--from-year", "94" });
    QTest::newRow("a word for a period") << transfer({ "--from-year", "94", "--from-period", "summer" });
    QTest::newRow("an argument too many") << transfer({ "--from-year", "94", "--from-period", "1", "95" });
}

void CourseGroupsCliTest::usage()
{
    QFETCH(QStringList, args);
    SchoolFixture f(1);
    addSchool(f);

    const test::SabtRun r = test::runSabtOn(f, args, m_home.path());
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("usage: sabt"), r.err.constData());
    QCOMPARE(groupsOf95(f), QStringLiteral("12345|10|1"));
}

SABT_TEST(CourseGroupsCliTest)
#include "tst_coursegroupscli.moc"
