// sabt reference copy and restore, run as a user would.
#include "ConverterFixture.h"
#include "support/RunSabt.h"
#include "support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace sabt;
using test::LocalFile;
using test::runSabt;
using test::SchoolFixture;

namespace {

// Joins "table number" pairs in the order of the JSON array, so a comparison checks the order as
// well. Output that is not JSON gives an empty string, but a missing or misspelt field reads as 0
// and looks like a real count.
QString counts(const QByteArray &json, const char *field)
{
    QStringList list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).object().value(QStringLiteral("tables")).toArray()) {
        const QJsonObject table = value.toObject();
        list << QStringLiteral("%1 %2").arg(table.value(QStringLiteral("table")).toString()).arg(
                    table.value(QLatin1String(field)).toInteger());
    }
    return list.join(QStringLiteral(", "));
}

struct School {
    School()
    {
        school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (1, 'a', 1)"));
        school.exec(QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (2, 'b', 1)"));
        school.exec(QStringLiteral("INSERT INTO dbo.Ostans (OstanCode, Name) VALUES (1, 'o')"));
        // Comes after the last insert and before sabt opens the same file by its path.
        school.database().closeSetup();
    }
    QStringList db() { return { QStringLiteral("--db"), school.database().filePath() }; }

    SchoolFixture school { 1 };
};

} // namespace

class ReferenceCliTest : public QObject {
    Q_OBJECT
private slots:
    void copyPrintsEachTable();
    void restoreExitsThreeOnRefusedRows();
    void tablesThatCannotBeCopied_data();
    void tablesThatCannotBeCopied();
};

void ReferenceCliTest::copyPrintsEachTable()
{
    School s;
    LocalFile file;
    const auto run = runSabt(QStringList { QStringLiteral("reference"), QStringLiteral("copy") } + s.db()
        + QStringList { QStringLiteral("--tables"), QStringLiteral("ostans,regions"), QStringLiteral("--file"),
            file.path(), QStringLiteral("--json") });
    QCOMPARE(run.status, 0);
    // The tables were asked for as ostans,regions, yet Regions comes first: the program's own
    // order counts, not that of the argument.
    QCOMPARE(counts(run.out, "rows"), QStringLiteral("Regions 2, Ostans 1"));
    QCOMPARE(file.tables(), QStringLiteral("Ostans,Regions"));

    // Without --tables: every table the school's kind has.
    const auto all = runSabt(QStringList { QStringLiteral("reference"), QStringLiteral("copy") } + s.db()
        + QStringList { QStringLiteral("--file"), file.path() });
    QCOMPARE(all.status, 0);
    // mid(1) skips the line above the counts. National codes are not listed for this kind of
    // school, and the second run writes over the Regions and Ostans of the first.
    QCOMPARE(QString::fromUtf8(all.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1),
        QStringList({ QStringLiteral("times: 0"), QStringLiteral("schoolsNir: 0"), QStringLiteral("Regions: 2"),
            QStringLiteral("Ostans: 1"), QStringLiteral("MajorCoursesNir: 0"), QStringLiteral("CoursesNir: 0") }));
}

void ReferenceCliTest::restoreExitsThreeOnRefusedRows()
{
    School s;
    LocalFile file;
    // The status is checked here because both restores below need the file this copy makes.
    QCOMPARE(runSabt(QStringList { QStringLiteral("reference"), QStringLiteral("copy") } + s.db()
                 + QStringList { QStringLiteral("--file"), file.path() })
                 .status,
        0);
    SchoolFixture destination(1);
    destination.database().closeSetup();
    const QStringList restore = { QStringLiteral("reference"), QStringLiteral("restore"), QStringLiteral("--db"),
        destination.database().filePath(), QStringLiteral("--file"), file.path(), QStringLiteral("--json") };
    const auto first = runSabt(restore);
    QCOMPARE(first.status, 0);
    QCOMPARE(first.err, QByteArray());
    // The names are those of the destination, schools and not schoolsNir. The copied times table
    // is not among them, so it is not restored.
    QCOMPARE(counts(first.out, "written"), QStringLiteral("schools 0, Regions 2, Ostans 1, MajorCourses 0, Courses 0"));

    // The same arguments again, now against rows the first restore has already written. All of
    // them are refused, and that gives exit status 3 rather than a failure of the run.
    const auto second = runSabt(restore);
    QCOMPARE(second.status, 3);
    QCOMPARE(counts(second.out, "refused"), QStringLiteral("schools 0, Regions 2, Ostans 1, MajorCourses 0, Courses 0"));
    const QStringList log = QString::fromUtf8(second.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Two regions and one province make three lines. The log goes to the error stream, which keeps
    // the JSON on standard output parseable.
    QCOMPARE(log.size(), 3);
    QVERIFY(log[0].startsWith(QStringLiteral("Error copying table \"Regions\". Record #1 was not imported due to error: ")));
}

void ReferenceCliTest::tablesThatCannotBeCopied_data()
{
    QTest::addColumn<QString>("tables");
    QTest::addColumn<int>("status");
    // A known table that this database cannot supply gives 1, a name that is not known at all
    // gives 2. Both rows also ask for regions, which could be copied.
    QTest::newRow("national codes of a school database") << QStringLiteral("regions,meli") << 1;
    QTest::newRow("unknown table") << QStringLiteral("regions,students") << 2;
}

// Nothing is copied, not even the tables that could be.
void ReferenceCliTest::tablesThatCannotBeCopied()
{
    QFETCH(QString, tables);
    QFETCH(int, status);
    School s;
    LocalFile file;
    const auto run = runSabt(QStringList { QStringLiteral("reference"), QStringLiteral("copy") } + s.db()
        + QStringList { QStringLiteral("--tables"), tables, QStringLiteral("--file"), file.path() });
    QCOMPARE(run.status, status);
    QVERIFY(!run.err.isEmpty());
    // Opening the local file is enough to create it, so its absence shows that the list of tables
    // was turned down before the file was opened.
    QVERIFY(!QFileInfo::exists(file.path()));
}

SABT_TEST(ReferenceCliTest)
#include "tst_referencecli.moc"
