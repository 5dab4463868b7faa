/*
 * Runs transferCourseGroups directly, without any window, and compares the CourseGroups table
 * before and after. The rows come from addGroups, and groupsOf or allGroups turns the table into
 * text that can be compared whole. The tests cover which groups are added, a preview, refused
 * input, a leftover temporary copy and a failure in the middle of the work. After the plain,
 * refused and failed runs they also check that no transaction stays open, since a fixture's
 * connection is used again. The cases run once per database provider.
 */
#include "support/TestRegistry.h"

#include "db/Error.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"
#include "tools/CourseGroupTransfer.h"

#include <QTest>
#include <optional>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;

// Adds one group with MajorCode fixed at 5. A capacity of nullopt is stored as NULL, so the tests
// can see whether a transfer keeps a NULL as it is.
void addGroup(SchoolFixture &school, int schoolCode, int year, int period, int course, int group,
    const QString &teacher, std::optional<int> capacity)
{
    auto q = school.connection().prepare(
        QStringLiteral("INSERT INTO dbo.CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode, GroupCode,"
                       " TeacherName, Capacity, MajorCode) VALUES (?, ?, ?, ?, ?, ?, ?, 5)"));
    // Fills the first six placeholders; the capacity is bound apart as number 7, counted from 1,
    // because it may be NULL.
    q->bindAll(schoolCode, year, period, course, group, teacher);
    if (capacity)
        q->bindInt64(7, *capacity);
    else
        q->bindNull(7);
    q->exec();
}

// The school's groups of 94 and 95 (the fixture's current year, period 1):
// two of its own and another school's in 94 period 1, one in 94 period 2, and
// in 95 period 1 a group that 94 period 1 has too, with another teacher.
void addGroups(SchoolFixture &school)
{
    addGroup(school, 12345, 94, 1, 10, 1, QStringLiteral("پیمان کیانی"), 30);
    addGroup(school, 12345, 94, 1, 11, 2, QStringLiteral("یاسر"), std::nullopt);
    addGroup(school, 777, 94, 1, 10, 1, QStringLiteral("مدرسه دیگر"), 25);
    addGroup(school, 12345, 94, 2, 12, 1, QStringLiteral("تابستان"), 20);
    // School, course and group match the first row of 94 period 1, while teacher and capacity
    // differ. If the transfer overwrote this row, the text would show it.
    addGroup(school, 12345, 95, 1, 10, 1, QStringLiteral("معلم پیشین"), 40);
}

// Gives one period as text, with spaces between columns, "; " between rows and "-" for NULL. The
// sort covers the school, course and group codes, so the text does not depend on the order in
// which rows were inserted.
QString groupsOf(SchoolFixture &school, int year, int period)
{
    auto q = school.connection().prepare(
        QStringLiteral("SELECT SchoolCode, CourseCode, GroupCode, TeacherName, Capacity, MajorCode"
                       " FROM dbo.CourseGroups WHERE TimeYear = ? AND TimeDore = ?"
                       " ORDER BY SchoolCode, CourseCode, GroupCode"));
    q->bindAll(year, period);
    QStringList rows;
    while (q->next()) {
        QStringList columns;
        for (int i = 0; i < q->columnCount(); ++i)
            columns << (q->isNull(i) ? QStringLiteral("-") : q->text(i));
        rows << columns.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral("; "));
}

// Takes in the rows of all years and periods, so comparing two of these texts also catches a
// change outside the target period.
QString allGroups(SchoolFixture &school)
{
    return school.value(QStringLiteral("SELECT SchoolCode, TimeYear, TimeDore, CourseCode, GroupCode,"
                                       " TeacherName, Capacity FROM dbo.CourseGroups"
                                       " ORDER BY SchoolCode, TimeYear, TimeDore, CourseCode, GroupCode"));
}

// Of the three source groups two are new here. The one of school 777 has the same course and group
// as a row already present, but another school, so it is added. The 10 1 of school 12345 keeps its
// old teacher and its capacity of 40.
const QString kTargetAfter94Period1
    = QStringLiteral("777 10 1 مدرسه دیگر 25 5; 12345 10 1 معلم پیشین 40 5; 12345 11 2 یاسر - 5");

// The target is fixed at 95 period 1, the fixture's current period; only the source varies.
CourseGroupPeriods from(int year, int period)
{
    return { year, period, 95, 1 };
}

} // namespace

// Lets a CourseGroupPeriods travel through QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(sabt::CourseGroupPeriods)

class CourseGroupTransferTest : public QObject {
    Q_OBJECT
private slots:
    void transfer_data();
    void transfer();
    void previewChangesNothing_data();
    void previewChangesNothing();
    void refused_data();
    void refused();
    void leftoverCopyIsDropped_data();
    void leftoverCopyIsDropped();
    void failureHalfWayChangesNothing_data();
    void failureHalfWayChangesNothing();
};

void CourseGroupTransferTest::transfer_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("fromYear");
    QTest::addColumn<int>("fromPeriod");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("target"); // 95 period 1 afterwards
    addRowsPerProvider("missing groups added, every school's; a group in both keeps its row", 94, 1, 2,
        kTargetAfter94Period1);
    // Only course 12 is in 94 period 2, so one row joins the one already there.
    addRowsPerProvider("another period of the year", 94, 2, 1,
        QStringLiteral("12345 10 1 معلم پیشین 40 5; 12345 12 1 تابستان 20 5"));
    // Each source group is already in the target, since they are the same rows, so nothing may be
    // doubled.
    addRowsPerProvider(
        "source equal to target adds nothing", 95, 1, 0, QStringLiteral("12345 10 1 معلم پیشین 40 5"));
    addRowsPerProvider(
        "empty source period changes nothing", 90, 3, 0, QStringLiteral("12345 10 1 معلم پیشین 40 5"));
}

void CourseGroupTransferTest::transfer()
{
    QFETCH(QString, provider);
    QFETCH(int, fromYear);
    QFETCH(int, fromPeriod);
    QFETCH(int, added);
    QFETCH(QString, target);
    SchoolFixture school(1, provider);
    addGroups(school);
    // Both texts are taken before the transfer, to show later that the groups were copied, not
    // moved.
    const QString source = groupsOf(school, fromYear, fromPeriod);
    const QString otherPeriod = groupsOf(school, 94, 2);

    const ChangeRecord record
        = transferCourseGroups(school.connection(), 1, from(fromYear, fromPeriod), gate);

    QCOMPARE(courseGroupsAdded(record), std::int64_t(added));
    QCOMPARE(record.tables.size(), std::size_t(1));
    QCOMPARE(record.tables.front().table, QStringLiteral("CourseGroups"));
    QCOMPARE(groupsOf(school, 95, 1), target);
    // When the source is 95 period 1 it is also the target, so it is compared with the expected
    // target text instead of its earlier state.
    QCOMPARE(groupsOf(school, fromYear, fromPeriod), fromYear == 95 ? target : source);
    // With period 2 as the source, the check above has already covered these rows.
    if (fromPeriod != 2)
        QCOMPARE(groupsOf(school, 94, 2), otherPeriod);
    QVERIFY(!school.connection().db().inTransaction());
}

void CourseGroupTransferTest::previewChangesNothing_data()
{
    test::addSchoolProviderRows();
}

// The preview counts what the transfer would add and rolls it back; the
// transfer after it on the same connection adds the same.
void CourseGroupTransferTest::previewChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(2, provider);
    addGroups(school);
    const QString before = allGroups(school);

    // The last argument asks for a preview: the record still counts two groups, but the table must
    // read as before.
    const ChangeRecord preview = transferCourseGroups(school.connection(), 2, from(94, 1), gate, true);
    QCOMPARE(courseGroupsAdded(preview), std::int64_t(2));
    QCOMPARE(allGroups(school), before);

    // Run on the same connection, so anything the preview left behind would show here as an error
    // or another count.
    const ChangeRecord done = transferCourseGroups(school.connection(), 2, from(94, 1), gate);
    QCOMPARE(courseGroupsAdded(done), std::int64_t(2));
    QCOMPARE(groupsOf(school, 95, 1), kTargetAfter94Period1);
}

void CourseGroupTransferTest::refused_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<CourseGroupPeriods>("periods");
    QTest::addColumn<QString>("error");
    const QString unsupported = QStringLiteral("پشتیبانی نمی‌شود");
    addRowsPerProvider("kind 3", 3, from(94, 1), unsupported);
    addRowsPerProvider("kind 6", 6, from(94, 1), unsupported);
    // Periods 0 and 7 and year 201 are refused as the source. In the last row the source is good
    // and the target is 0, so the message names the current period instead.
    addRowsPerProvider("source period 0", 1, from(94, 0), QStringLiteral("دوره مبدا 0 پذیرفته نیست"));
    addRowsPerProvider("source period 7", 1, from(94, 7), QStringLiteral("دوره مبدا 7 پذیرفته نیست"));
    addRowsPerProvider("source year 201", 1, from(201, 1), QStringLiteral("سال مبدا 201 پذیرفته نیست"));
    addRowsPerProvider("no current period", 1, (CourseGroupPeriods { 94, 1, 0, 0 }),
        QStringLiteral("دوره جاری 0 پذیرفته نیست"));
}

void CourseGroupTransferTest::refused()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    QFETCH(CourseGroupPeriods, periods);
    QFETCH(QString, error);
    SchoolFixture school(1, provider);
    addGroups(school);
    const QString before = allGroups(school);
    try {
        transferCourseGroups(school.connection(), kind, periods, gate);
        QFAIL("the transfer ran");
    } catch (const Error &refusal) {
        // Only a part of the message is compared, so the words around it may change without
        // breaking the test.
        QVERIFY2(refusal.message().contains(error), qPrintable(refusal.message()));
    }
    QCOMPARE(allGroups(school), before);
    QVERIFY(!school.connection().db().inTransaction());
}

void CourseGroupTransferTest::leftoverCopyIsDropped_data()
{
    test::addSchoolProviderRows();
}

// A copy left on the connection, holding a group of its own: the transfer
// makes its copy anew, and the stale group goes nowhere.
void CourseGroupTransferTest::leftoverCopyIsDropped()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addGroups(school);
    // The copy is a temporary table whose name depends on the provider: #cg on the server, temp.cg
    // on SQLite. The condition 1 = 0 takes over the columns but no rows.
    if (school.onServer())
        school.exec(QStringLiteral("SELECT * INTO #cg FROM dbo.CourseGroups WHERE 1 = 0"));
    else
        school.exec(QStringLiteral("CREATE TABLE temp.cg AS SELECT * FROM dbo.CourseGroups WHERE 1 = 0"));
    // The stale row already carries the target period. If the old copy were used again, school 999
    // would appear in 95 period 1 and the count would be 3. There is no column list, so the values
    // must follow the order of the table's columns.
    school.exec(QStringLiteral("INSERT INTO %1 VALUES (999, 95, 1, 1, 1, 'stale', 1, 1)")
                    .arg(school.connection().dialect().tempTable(QStringLiteral("cg"))));

    const ChangeRecord record = transferCourseGroups(school.connection(), 1, from(94, 1), gate);

    QCOMPARE(courseGroupsAdded(record), std::int64_t(2));
    QCOMPARE(groupsOf(school, 95, 1), kTargetAfter94Period1);
}

void CourseGroupTransferTest::failureHalfWayChangesNothing_data()
{
    test::addSchoolProviderRows();
}

// The insert into the target fails after the copy has been made and moved to
// the target period: nothing changes, and the same connection runs the next
// transfer.
void CourseGroupTransferTest::failureHalfWayChangesNothing()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addGroups(school);
    const QString before = allGroups(school);
    // Set only after addGroups, because from here on an insert into CourseGroups fails, with
    // "boom" in its message.
    school.failOnInsert(QStringLiteral("CourseGroups"));
    try {
        transferCourseGroups(school.connection(), 1, from(94, 1), gate);
        QFAIL("the transfer ran");
    } catch (const Error &failure) {
        QVERIFY2(failure.message().contains(QStringLiteral("boom")), qPrintable(failure.message()));
    }
    // The old text must come back whole: neither the target nor the source rows may show a trace
    // of the half-done work.
    QCOMPARE(allGroups(school), before);
    QVERIFY(!school.connection().db().inTransaction());

    // The trigger has to go before the second transfer, which would otherwise fail in the same
    // way. On SQLite its name needs the dbo schema in front.
    school.exec(school.onServer() ? QStringLiteral("DROP TRIGGER fail_insert")
                                  : QStringLiteral("DROP TRIGGER dbo.fail_insert"));
    // A copy left by the failed run, or a transaction still open, would disturb this second run.
    const ChangeRecord record = transferCourseGroups(school.connection(), 1, from(94, 1), gate);
    QCOMPARE(courseGroupsAdded(record), std::int64_t(2));
    QCOMPARE(groupsOf(school, 95, 1), kTargetAfter94Period1);
}

SABT_TEST(CourseGroupTransferTest)
#include "tst_coursegrouptransfer.moc"
