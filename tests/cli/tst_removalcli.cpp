/*
 * Runs remove-student and remove-period of the built program on a school fixture and checks
 * status, output and the rows that remain. addStudents() gives students 7 and 8 the same rows, so
 * a removal that reaches too far shows up in the rows of 8. rowsOfSeven() condenses the database
 * to four counts: "1|1|1|2" is the starting state, and every refused or mistyped command has to
 * leave it like that. Each data row gets its own fixture, while the home folder is shared by the
 * whole class.
 */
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

// Code 7 with a secondary period (95, 1) and its personal data; code 8 with
// the same period.
void addStudents(SchoolFixture &f)
{
    // Year 95 and period 1 are fixed in the statements, and the remove-period tests name that same
    // period; a change here has to be made there too.
    for (const std::int64_t code : { 7, 8 }) {
        f.addStudent(code);
        auto history = f.connection().prepare(QStringLiteral(
            "insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode) values (?, 95, 1, 10)"));
        history->bindAll(code);
        history->exec();
        auto scores = f.connection().prepare(QStringLiteral(
            "insert into dbo.Scores (StudentCode, Timeyear, TimeDore, CourseCode) values (?, 95, 1, 1500)"));
        scores->bindAll(code);
        scores->exec();
    }
}

// The last count covers the histories of all students. After 7 is removed it must be 1, the row of
// student 8; a 0 would mean the delete wasn't limited to one code.
QString rowsOfSeven(SchoolFixture &f)
{
    return f.value(QStringLiteral("select (select count(*) from dbo.Students where StudentCode = 7),"
                                  " (select count(*) from dbo.Histories where StudentCode = 7),"
                                  " (select count(*) from dbo.Scores where StudentCode = 7),"
                                  " (select count(*) from dbo.Histories)"));
}

// "table deleted moved" of every table of the JSON output, sorted.
QString tablesOf(const QJsonObject &object)
{
    // Names are lowered so that the case in which a table is reported doesn't matter:
    // {"table":"Scores","deleted":1,"moved":0} gives "scores 1 0". A missing count reads as 0,
    // because toInteger() falls back to it.
    QStringList tables;
    for (const QJsonValue &entry : object.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject table = entry.toObject();
        tables << QStringLiteral("%1 %2 %3")
                      .arg(table.value(QStringLiteral("table")).toString().toLower())
                      .arg(table.value(QStringLiteral("deleted")).toInteger())
                      .arg(table.value(QStringLiteral("moved")).toInteger());
    }
    // The sort makes the result independent of the order in which the program lists its tables.
    tables.sort();
    return tables.join(QStringLiteral(", "));
}

} // namespace

// Runs the built program's removal commands as a user would.
class RemovalCliTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests of the class. If a check in it fails, Qt Test runs none of them.
    void initTestCase();
    void removeStudentPreviewThenYes_data();
    void removeStudentPreviewThenYes();
    void removePeriodText_data();
    void removePeriodText();
    void refused_data();
    void refused();
    void usage_data();
    void usage();

private:
    test::SabtRun sabt(SchoolFixture &f, const QStringList &args);

    // Lives as long as the test object and is deleted with it; the databases come from the
    // fixtures.
    QTemporaryDir m_home;
};

void RemovalCliTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    QVERIFY(m_home.isValid());
}

test::SabtRun RemovalCliTest::sabt(SchoolFixture &f, const QStringList &args)
{
    return test::runSabtOn(f, args, m_home.path());
}

void RemovalCliTest::removeStudentPreviewThenYes_data()
{
    // The helper has to define the QString column "provider", which the test fetches, so the test
    // repeats for each row it adds.
    test::addCommandLineProviderRows();
}

void RemovalCliTest::removeStudentPreviewThenYes()
{
    QFETCH(QString, provider);
    // Preview and real run share this fixture, so the second run starts from what the first one
    // left.
    SchoolFixture f(1, provider);
    addStudents(f);
    // The code is a Persian digit and has to be read as 7.
    const QStringList args = { QStringLiteral("remove-student"), QStringLiteral("۷"),
        QStringLiteral("--secondary"), QStringLiteral("--personal"), QStringLiteral("--json") };
    // All ten tables are reported, including those with nothing to delete. Only Histories, Scores
    // and Students hold a row of student 7. The list is alphabetical because tablesOf() sorts.
    const QString expected
        = QStringLiteral("coursescores 0 0, exemptcourse 0 0, finalkarnameh 0 0, "
                         "graduatestudents 0 0, histories 1 0, scores 1 0, studentguid 0 0, "
                         "studentinfo 0 0, students 1 0, tatbighcourse 0 0");

    const test::SabtRun preview = sabt(f, args);
    QCOMPARE(preview.status, 0);
    QVERIFY2(preview.err.isEmpty(), preview.err.constData());
    const QJsonObject previewed = QJsonDocument::fromJson(preview.out).object();
    QCOMPARE(tablesOf(previewed), expected);
    QCOMPARE(previewed.value(QStringLiteral("preview")).toBool(), true);
    QCOMPARE(previewed.value(QStringLiteral("operation")).toString(), QStringLiteral("remove-student"));
    // The preview reports the deletions above, yet all rows are still there.
    QCOMPARE(rowsOfSeven(f), QStringLiteral("1|1|1|2"));

    // The + builds a new list and leaves args as it was. The same table counts are expected again,
    // now for rows really deleted.
    const test::SabtRun done = sabt(f, args + QStringList { QStringLiteral("--yes") });
    QCOMPARE(done.status, 0);
    QVERIFY2(done.err.isEmpty(), done.err.constData());
    const QJsonObject removed = QJsonDocument::fromJson(done.out).object();
    QCOMPARE(tablesOf(removed), expected);
    QCOMPARE(removed.value(QStringLiteral("preview")).toBool(), false);
    QCOMPARE(rowsOfSeven(f), QStringLiteral("0|0|0|1"));
}

void RemovalCliTest::removePeriodText_data()
{
    test::addCommandLineProviderRows();
}

void RemovalCliTest::removePeriodText()
{
    QFETCH(QString, provider);
    SchoolFixture f(2, provider);
    addStudents(f);

    const test::SabtRun r = sabt(f,
        { QStringLiteral("remove-period"), QStringLiteral("7"), QStringLiteral("--year"),
            QStringLiteral("95"), QStringLiteral("--period"), QStringLiteral("1"), QStringLiteral("--yes") });
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // simplified() reduces runs of spaces to one, so the column widths aren't part of the check.
    // value() gives an empty string for a missing line, so short output fails the comparison
    // without an index error.
    QCOMPARE(lines.value(0).simplified(), QStringLiteral("table deleted moved"));
    // Looks for a line that is exactly the table name with one row deleted and none moved, in
    // either case and at any position.
    const auto row = [&lines](const char *table) {
        return std::any_of(lines.cbegin(), lines.cend(), [table](const QString &line) {
            return line.simplified().compare(
                       QLatin1String(table) + QStringLiteral(" 1 0"), Qt::CaseInsensitive)
                == 0;
        });
    };
    QVERIFY2(row("Scores"), r.out.constData());
    QVERIFY2(row("Histories"), r.out.constData());
    QCOMPARE(lines.value(7).simplified(), QStringLiteral("total 2 0"));
    QCOMPARE(lines.size(), 8); // the heading, six tables and the total
    // The student stays, only the period goes; the remaining history belongs to student 8.
    QCOMPARE(rowsOfSeven(f), QStringLiteral("1|0|0|1"));
}

void RemovalCliTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Names a table to drop before the run; empty when the school stays complete.
    QTest::addColumn<QString>("dropped");
    // Includes --yes, so the rows stay because the command is refused and not because it is only a
    // preview.
    const auto period = [](const char *year, const char *periodCode) {
        return QStringList { QStringLiteral("remove-period"), QStringLiteral("7"), QStringLiteral("--year"),
            QString::fromLatin1(year), QStringLiteral("--period"), QString::fromLatin1(periodCode),
            QStringLiteral("--yes") };
    };
    QTest::newRow("year above 200") << period("201", "1") << QStringLiteral("سال 201") << QString();
    QTest::newRow("period 7") << period("95", "7") << QStringLiteral("دوره 7") << QString();
    // No particular message is expected here, so refused() only asks for some error text.
    QTest::newRow("code with a letter")
        << QStringList { QStringLiteral("remove-student"), QStringLiteral("7a"), QStringLiteral("--yes") }
        << QString() << QString();
    QTest::newRow("signed code") << QStringList { QStringLiteral("remove-period"), QStringLiteral("+7"),
        QStringLiteral("--year"), QStringLiteral("95"), QStringLiteral("--period"), QStringLiteral("1") }
                                 << QString() << QString();
    // The tables that do exist must keep their rows as well: a removal that can't reach one of its
    // tables removes nothing. The error has to name the missing table.
    QTest::newRow("a table the removal names is missing")
        << QStringList { QStringLiteral("remove-student"), QStringLiteral("7"), QStringLiteral("--personal"),
               QStringLiteral("--yes") }
        << QStringLiteral("StudentInfo") << QStringLiteral("StudentInfo");
}

void RemovalCliTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, dropped);
    SchoolFixture f(1);
    addStudents(f);
    // A table name can't be bound as a parameter, so it is appended to the statement.
    // rowsOfSeven() doesn't read StudentInfo and still works after the drop.
    if (!dropped.isEmpty())
        f.exec(QStringLiteral("drop table dbo.") + dropped);

    const test::SabtRun r = sabt(f, args);
    QCOMPARE(r.status, 1);
    QVERIFY(r.out.isEmpty());
    // This is the check that counts for rows without an expected message, since every text
    // contains the empty string.
    QVERIFY(!r.err.trimmed().isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    QCOMPARE(rowsOfSeven(f), QStringLiteral("1|1|1|2"));
}

void RemovalCliTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *a : list)
            result << QString::fromLatin1(a);
        return result;
    };
    // --yes must not be taken for the missing code.
    QTest::newRow("remove-student without a code") << args({ "remove-student", "--yes" });
    QTest::newRow("remove-student with an unknown option") << args({ "remove-student", "7", "--everything" });
    QTest::newRow("remove-period without --year") << args({ "remove-period", "7", "--period", "1" });
    QTest::newRow("remove-period without --period") << args({ "remove-period", "7", "--year", "95" });
    // A year that isn't a number is a usage error with status 2; the number 201 in refused_data()
    // is well formed but refused with status 1.
    QTest::newRow("a word for a year") << args({ "remove-period", "7", "--year", "last", "--period", "1" });
    QTest::newRow("two codes") << args({ "remove-period", "7", "8", "--year", "95", "--period", "1" });
}

void RemovalCliTest::usage()
{
    QFETCH(QStringList, args);
    SchoolFixture f(1);
    addStudents(f);

    const test::SabtRun r = sabt(f, args);
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    // A usage error shows how the program is called, on standard error, and standard output stays
    // empty.
    QVERIFY2(r.err.contains("usage: sabt"), r.err.constData());
    QCOMPARE(rowsOfSeven(f), QStringLiteral("1|1|1|2"));
}

SABT_TEST(RemovalCliTest)
#include "tst_removalcli.moc"
