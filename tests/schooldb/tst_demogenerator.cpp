#include "support/TestRegistry.h"

#include "db/Error.h"
#include "db/SqliteConnection.h"
#include "demo/DemoGenerator.h"
#include "schooldb/NationalCode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace sabt;

namespace {

const int students = 1500;
const int photos = 5;

const QStringList schoolFiles { QStringLiteral("Niro12345"), QStringLiteral("niro5000"),
    QStringLiteral("Rahnamaee10002"), QStringLiteral("Tosifi123") };
const QStringList allFiles = schoolFiles + QStringList { QStringLiteral("kelvaro_d12345") };

// A demo database opened as the program opens one: attached as "dbo".
std::unique_ptr<db::SqliteConnection> openSchool(const QString &directory, const QString &name)
{
    auto c = std::make_unique<db::SqliteConnection>(QStringLiteral(":memory:"));
    auto attach = c->prepare(QStringLiteral("ATTACH DATABASE ? AS dbo"));
    attach->bindAll(QDir(directory).filePath(name + QStringLiteral(".sqlite")));
    attach->exec();
    return c;
}

std::int64_t scalar(db::Connection &c, const QString &sql)
{
    auto s = c.prepare(sql);
    if (!s->next())
        return -1;
    return s->int64(0);
}

// A digest of every row of every table, in table name order.
QByteArray contentDigest(const QString &directory, const QString &name)
{
    auto c = openSchool(directory, name);
    QStringList tables;
    auto list
        = c->prepare(QStringLiteral("select name from dbo.sqlite_master where type = 'table' order by name"));
    while (list->next())
        tables.append(list->text(0));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &table : tables) {
        hash.addData(table.toUtf8());
        auto rows = c->prepare(QStringLiteral("select * from dbo.\"%1\"").arg(table));
        while (rows->next()) {
            for (int i = 0; i < rows->columnCount(); ++i) {
                const QVariant v = rows->value(i);
                hash.addData(QByteArray::number(v.typeId()));
                hash.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
                hash.addData("|");
            }
        }
    }
    return hash.result();
}

QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        hash.addData(name.toUtf8());
        hash.addData(file.readAll());
    }
    return hash.result();
}

} // namespace

class DemoGeneratorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameSeedSameContent_data();
    void sameSeedSameContent();
    void photosFollowTheSeed();
    void studentsAndCodes_data();
    void studentsAndCodes();
    void nationalCodes_data();
    void nationalCodes();
    void currentPeriodAndSchool_data();
    void currentPeriodAndSchool();
    void enrolments_data();
    void enrolments();
    void upperSecondaryRecords();
    void lowerSecondaryInfos_data();
    void lowerSecondaryInfos();
    void companionReferenceTables();
    void photoFolder();
    void replacesEarlierFiles();
    void refusesNegativeCounts();

private:
    QTemporaryDir m_first, m_second, m_other;
};

void DemoGeneratorTest::initTestCase()
{
    QStringList lines;
    generateDemo(
        { m_first.path(), students, photos, 7 }, [&lines](const QString &line) { lines.append(line); });
    QCOMPARE(lines.size(), allFiles.size() + 1);
    generateDemo({ m_second.path(), students, photos, 7 });
    generateDemo({ m_other.path(), students, photos, 8 });
}

void DemoGeneratorTest::sameSeedSameContent_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : allFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void DemoGeneratorTest::sameSeedSameContent()
{
    QFETCH(QString, name);
    const QByteArray first = contentDigest(m_first.path(), name);
    QCOMPARE(contentDigest(m_second.path(), name), first);
    // The companion holds fixed reference data apart from the schools.
    QVERIFY(contentDigest(m_other.path(), name) != first);
}

void DemoGeneratorTest::photosFollowTheSeed()
{
    const QString folder = QStringLiteral("photos");
    const QByteArray first = folderDigest(QDir(m_first.path()).filePath(folder));
    QVERIFY(!first.isEmpty());
    QCOMPARE(folderDigest(QDir(m_second.path()).filePath(folder)), first);
    QVERIFY(folderDigest(QDir(m_other.path()).filePath(folder)) != first);
}

void DemoGeneratorTest::studentsAndCodes_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : schoolFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void DemoGeneratorTest::studentsAndCodes()
{
    QFETCH(QString, name);
    auto c = openSchool(m_first.path(), name);
    QCOMPARE(scalar(*c, QStringLiteral("select count(*) from dbo.Students")), students);
    QCOMPARE(
        scalar(*c,
            QStringLiteral("select count(*) from dbo.Students where FirstName is null or LastName is null "
                           "or FatherName is null or FirstName = ''")),
        0);
    // Birth dates read back as six digits: year, month and day.
    QCOMPARE(
        scalar(*c,
            QStringLiteral("select count(*) from dbo.Students where length(CAST(BirthDate AS TEXT)) <> 6 "
                           "or CAST(substr(CAST(BirthDate AS TEXT),3,2) AS INTEGER) not between 1 and 12 "
                           "or CAST(substr(CAST(BirthDate AS TEXT),5,2) AS INTEGER) not between 1 and 31")),
        0);
    // Names typed with both the Arabic and the Persian letter forms.
    QVERIFY(scalar(*c,
                QStringLiteral("select count(*) from dbo.Students where LastName like '%ي%' "
                               "or LastName like '%ك%'"))
        > 0);
    QVERIFY(scalar(*c,
                QStringLiteral("select count(*) from dbo.Students where LastName like '%ی%' "
                               "or LastName like '%ک%'"))
        > 0);
    // Every student code enrolled anywhere belongs to a student.
    QCOMPARE(scalar(*c,
                 QStringLiteral("select count(*) from dbo.Histories h where not exists "
                                "(select 1 from dbo.Students s where s.StudentCode = h.StudentCode)")),
        0);
}

void DemoGeneratorTest::nationalCodes_data()
{
    studentsAndCodes_data();
}

void DemoGeneratorTest::nationalCodes()
{
    QFETCH(QString, name);
    auto c = openSchool(m_first.path(), name);
    auto codes
        = c->prepare(QStringLiteral("select NationalCode from dbo.Students where NationalCode is not null"));
    int checked = 0;
    while (codes->next()) {
        const QString code = codes->text(0);
        QVERIFY2(NationalCode::isValid(code), qPrintable(code));
        ++checked;
    }
    QVERIFY(checked > students / 2);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.Students where NationalCode is null")) > 0);
    QVERIFY(scalar(*c,
                QStringLiteral(
                    "select count(*) from dbo.Students where NationalCode = CAST(StudentCode AS TEXT)"))
        > 0);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.Students where StudentCode <> NationalCode"))
        > 0);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.Students where NationalCode like '0%'")) > 0);
    // A few codes are shared by two students, none by more.
    QVERIFY(
        scalar(*c,
            QStringLiteral("select count(*) from (select NationalCode from dbo.Students where NationalCode "
                           "is not null group by NationalCode having count(*) = 2)"))
        > 0);
    QCOMPARE(
        scalar(*c,
            QStringLiteral("select count(*) from (select NationalCode from dbo.Students where NationalCode "
                           "is not null group by NationalCode having count(*) > 2)")),
        0);
    // A national code is the code of another student only when the two share
    // it, so converting codes to national codes merges no one else.
    QCOMPARE(scalar(*c,
                 QStringLiteral("select count(*) from dbo.Students a join dbo.Students b "
                                "on a.StudentCode <> b.StudentCode and a.NationalCode = b.StudentCode "
                                "and (b.NationalCode is null or b.NationalCode <> a.NationalCode)")),
        0);
}

void DemoGeneratorTest::currentPeriodAndSchool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("schoolName");
    QTest::addColumn<int>("schoolCode");
    QTest::newRow("Niro12345") << "Niro12345"
                               << "dbo.Status  s where s.StartYear=1"
                               << "Name" << 12345;
    QTest::newRow("niro5000") << "niro5000"
                              << "dbo.Status  s where s.StartYear=1"
                              << "Name" << 5000;
    QTest::newRow("Rahnamaee10002") << "Rahnamaee10002"
                                    << "dbo.Statuse  s where s.State=1"
                                    << "SchoolName" << 10002;
    QTest::newRow("Tosifi123") << "Tosifi123"
                               << "dbo.Status  s where s.StartYear=1"
                               << "SchoolName" << 123;
}

void DemoGeneratorTest::currentPeriodAndSchool()
{
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(QString, schoolName);
    QFETCH(int, schoolCode);
    auto c = openSchool(m_first.path(), name);

    auto period = c->prepare(
        QStringLiteral(" select timeyear,timedore from  dbo.times where (timeyear*10+timedore) in "
                       "( SELECT max(timeyear*10+timedore) as tyd \n  FROM   \n  ")
        + status + QLatin1Char(')'));
    QVERIFY(period->next());
    QCOMPARE(period->int64(QStringLiteral("timeyear")), 96);
    QCOMPARE(period->int64(QStringLiteral("timedore")), 1);
    QVERIFY(!period->next());
    // Later periods exist but are not started yet.
    QVERIFY(
        scalar(*c, QStringLiteral("select count(*) from dbo.times where timeyear*10+timedore > 961")) > 0);

    auto school = c->prepare(QStringLiteral(" select SchoolCode, ") + schoolName
        + QStringLiteral(" from dbo.schools where SchoolCode = ?"));
    school->bindAll(schoolCode);
    QVERIFY(school->next());
    QVERIFY(!school->text(schoolName).isEmpty());
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.schools")) > 10);
}

void DemoGeneratorTest::enrolments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("periods");
    QTest::newRow("Niro12345") << "Niro12345" << QList<int> { 1, 2, 4 };
    QTest::newRow("niro5000") << "niro5000" << QList<int> { 1, 2, 4 };
    QTest::newRow("Rahnamaee10002") << "Rahnamaee10002" << QList<int> { 1, 2 };
    QTest::newRow("Tosifi123") << "Tosifi123" << QList<int> { 1, 2 };
}

void DemoGeneratorTest::enrolments()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, periods);
    auto c = openSchool(m_first.path(), name);
    QCOMPARE(scalar(*c, QStringLiteral("select count(distinct Timeyear) from dbo.Histories")), 4);
    QList<int> found;
    auto s = c->prepare(QStringLiteral("select distinct TimeDore from dbo.Histories order by 1"));
    while (s->next())
        found.append(static_cast<int>(s->int64(0)));
    QCOMPARE(found, periods);
    // Most students are enrolled in the current period, not all.
    const std::int64_t current = scalar(
        *c, QStringLiteral("select count(*) from dbo.Histories where Timeyear = 96 and TimeDore = 1"));
    QVERIFY(current > students / 2 && current < students);
}

void DemoGeneratorTest::upperSecondaryRecords()
{
    auto c = openSchool(m_first.path(), QStringLiteral("Niro12345"));
    const QString preUniversity
        = QStringLiteral("(1393,1421,1424,1425,1426,1450,1451,1455,1456,1458,1460,1475,1476,"
                         "1477,1478,1479,1480,1481,1482,1483,1484,1485,1486,1487,1488,1489,"
                         "1490,1491,1492,1493)");
    QCOMPARE(
        scalar(*c, QStringLiteral("select count(*) from dbo.Courses where CourseCode in ") + preUniversity),
        30);
    QCOMPARE(scalar(*c,
                 QStringLiteral("select count(distinct MajorCode) from dbo.Histories where MajorCode between "
                                "20 and 24")),
        5);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.Histories where MajorCode is null")) > 0);
    QVERIFY(
        scalar(*c, QStringLiteral("select count(*) from TatbighCourse where CourseCode in ") + preUniversity)
        > 0);
    QVERIFY(scalar(*c,
                QStringLiteral("select count(*) from TatbighCourse where CourseCode not in ") + preUniversity)
        > 0);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from ExemptCourse")) > 0);
    for (const char *table :
        { "CourseScores", "Scores", "FinalKarnameh", "StudentGuid", "GraduateStudents" }) {
        QVERIFY2(
            scalar(*c, QStringLiteral("select count(*) from dbo.%1").arg(QLatin1String(table))) > 0, table);
        // Every period row belongs to an enrolment.
        QCOMPARE(scalar(*c,
                     QStringLiteral("select count(*) from dbo.%1 x where not exists (select 1 from "
                                    "dbo.Histories h where h.StudentCode = x.StudentCode and "
                                    "h.Timeyear = x.Timeyear and h.TimeDore = x.TimeDore)")
                         .arg(QLatin1String(table))),
            0);
    }
    QCOMPARE(scalar(*c,
                 QStringLiteral(
                     "select count(*) from (select distinct TimeYear, TimeDore from dbo.CourseGroups)")),
        2);
    QCOMPARE(scalar(*c, QStringLiteral("select count(distinct SchoolCode) from dbo.CourseGroups")), 2);
    QVERIFY(
        scalar(*c,
            QStringLiteral("select count(*) from dbo.StudentPhotos where substr(StudentPhoto,1,2) = X'FFD8'"))
        > 0);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from StudentInfo")) > 0);
}

void DemoGeneratorTest::lowerSecondaryInfos_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Rahnamaee10002") << "Rahnamaee10002";
    QTest::newRow("Tosifi123") << "Tosifi123";
}

void DemoGeneratorTest::lowerSecondaryInfos()
{
    QFETCH(QString, name);
    auto c = openSchool(m_first.path(), name);
    const std::int64_t infos = scalar(*c, QStringLiteral("select count(*) from dbo.StudentInfos"));
    QVERIFY(infos > students * 8 / 10 && infos < students);
    QVERIFY(scalar(*c,
                QStringLiteral("select count(*) from dbo.StudentInfos where HomeTelephone is not null and "
                               "Address is not null"))
        > 0);
    QVERIFY(scalar(*c,
                QStringLiteral("select count(*) from dbo.StudentInfos where "
                               "substr(StudentPhoto,1,2) = X'FFD8'"))
        > 0);
    QCOMPARE(
        scalar(*c,
            QStringLiteral("select count(*) from dbo.Students s join dbo.Histories h on h.StudentCode = "
                           "s.StudentCode and h.Timeyear = s.LastTimeYear and h.TimeDore = s.LastTimeDore")),
        students);
}

void DemoGeneratorTest::companionReferenceTables()
{
    auto c = openSchool(m_first.path(), QStringLiteral("kelvaro_d12345"));
    for (const char *table :
        { "schools", "times", "Regions", "Ostans", "MajorCourses", "Courses", "codemeli" })
        QVERIFY2(
            scalar(*c, QStringLiteral("select count(*) from dbo.%1").arg(QLatin1String(table))) > 0, table);
    QCOMPARE(scalar(*c, QStringLiteral("select count(*) from dbo.Ostans")), 31);
    // Without an alternative course, 5406 stands for 5413.
    QCOMPARE(scalar(*c,
                 QStringLiteral(
                     "select min(AlternativeCourseCode) from dbo.MajorCourses where CourseCode = 5406")),
        5413);
    QVERIFY(scalar(*c, QStringLiteral("select count(*) from dbo.MajorCourses where codenoedars = 1")) > 0);
}

void DemoGeneratorTest::photoFolder()
{
    const QDir folder(QDir(m_first.path()).filePath(QStringLiteral("photos")));
    auto c = openSchool(m_first.path(), QStringLiteral("Niro12345"));
    QSet<QString> codes;
    auto s = c->prepare(QStringLiteral("select StudentCode from dbo.Students"));
    while (s->next())
        codes.insert(s->text(0));

    const QSet<QSize> sizes { { 600, 800 }, { 768, 1024 }, { 900, 1200 }, { 1200, 1600 }, { 1536, 2048 },
        { 2448, 3264 }, { 3000, 4000 }, { 800, 600 }, { 1024, 768 }, { 1200, 900 }, { 1600, 1200 },
        { 2048, 1536 }, { 3264, 2448 }, { 4000, 3000 } };
    int named = 0;
    for (const QString &file : folder.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name)) {
        QImage image(folder.filePath(file));
        QVERIFY2(!image.isNull(), qPrintable(file));
        const QString base = file.section(QLatin1Char('.'), 0, 0);
        if (file == base + QStringLiteral(".jpg") && codes.contains(base)) {
            QVERIFY2(sizes.contains(image.size()), qPrintable(file));
            ++named;
        }
    }
    QCOMPARE(named, photos);
    for (const char *special : { "abc.jpg", "12a.jpg", "123.front.jpg" })
        QVERIFY2(folder.exists(QLatin1String(special)), special);
    QCOMPARE(folder.entryList(QDir::Files).size(), photos + 3);
}

void DemoGeneratorTest::replacesEarlierFiles()
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("Niro12345.sqlite")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    QFile journal(dir.filePath(QStringLiteral("Tosifi123.sqlite-journal")));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("stale journal");
    journal.close();

    QVERIFY_THROWS_EXCEPTION(Error, generateDemo({ dir.path(), 20, 0, 3 }));
    QCOMPARE(junk.size(), qint64(14));
    generateDemo({ dir.path(), 20, 0, 3, true });
    QVERIFY_THROWS_EXCEPTION(Error, generateDemo({ dir.path(), 30, 0, 3 }));
    generateDemo({ dir.path(), 30, 0, 3, true });
    for (const QString &name : schoolFiles) {
        auto c = openSchool(dir.path(), name);
        QCOMPARE(scalar(*c, QStringLiteral("select count(*) from dbo.Students")), 30);
    }
    QVERIFY(!journal.exists());
}

void DemoGeneratorTest::refusesNegativeCounts()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(Error, generateDemo({ dir.path(), -1, 0, 1 }));
    QVERIFY_THROWS_EXCEPTION(Error, generateDemo({ dir.path(), 10, -1, 1 }));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

SABT_TEST(DemoGeneratorTest)
#include "tst_demogenerator.moc"
