#include "support/TestRegistry.h"

#include "db/Error.h"
#include "schooldb/StudentCode.h"
#include "students/Enrolment.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;

EnrolmentInput filledInput()
{
    EnrolmentInput in;
    in.grade = 11;
    in.majorCode = QStringLiteral("1102");
    in.studentState = 1;
    in.studentType = 3;
    in.schoolCode = QStringLiteral("999"); // must be filled; the row gets the context's code
    return in;
}

const StudentCode seven = StudentCode::fromText(QStringLiteral("7"));

const QString allRows = QStringLiteral(
    "select StudentCode, Timeyear, TimeDore, MajorCode, Grade, StudentState, SchoolCode, PeriodEndState,"
    " Type, StudentType from dbo.Histories order by StudentCode, Timeyear, TimeDore");
const QString comma = QStringLiteral(",");

} // namespace

class EnrolmentTest : public QObject {
    Q_OBJECT
private slots:
    void saveInsertsOrUpdatesCurrentRowOnly_data();
    void saveInsertsOrUpdatesCurrentRowOnly();
    void emptyRequiredBoxDoesNothing_data();
    void emptyRequiredBoxDoesNothing();
    void invalidMajorCodeWritesNothing_data();
    void invalidMajorCodeWritesNothing();
    void failingClosingStatementRollsBack_data();
    void failingClosingStatementRollsBack();
    void cancelDeletesCurrentRowOnly_data();
    void cancelDeletesCurrentRowOnly();
    void majorNameLookup_data();
    void majorNameLookup();
};

void EnrolmentTest::saveInsertsOrUpdatesCurrentRowOnly_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("existing");
    const QString others = QStringLiteral(
        "insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade, StudentState,"
        " StudentType, SchoolCode, PeriodEndState, Type) values (7, 94, 1, 5, 1, 1, 1, 12345, 3, 0),"
        " (7, 95, 2, 5, 1, 1, 1, 12345, 3, 0), (8, 95, 1, 5, 1, 1, 1, 12345, 3, 0)");
    addRowsPerProvider("no row: inserted, then Type 1", others);
    addRowsPerProvider(
        "row exists: updated in place", others + QStringLiteral(", (7, 95, 1, 20, 5, 4, 2, 1, 6, 0)"));
}

void EnrolmentTest::saveInsertsOrUpdatesCurrentRowOnly()
{
    QFETCH(QString, existing);
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(existing);
    QCOMPARE(saveEnrolment(school.connection(), school.context(), seven, filledInput(), gate),
        EnrolmentOutcome::Saved);
    QCOMPARE(school.value(allRows, comma),
        QStringLiteral("7,94,1,5,1,1,12345,3,0,1;7,95,1,1102,11,1,12345,0,1,3;"
                       "7,95,2,5,1,1,12345,3,0,1;8,95,1,5,1,1,12345,3,0,1"));
}

void EnrolmentTest::emptyRequiredBoxDoesNothing_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("field");
    addRowsPerProvider("Grade", 1);
    addRowsPerProvider("majorcode", 2);
    addRowsPerProvider("StudentState", 3);
    addRowsPerProvider("StudentType", 4);
    addRowsPerProvider("schoolcode", 5);
}

void EnrolmentTest::emptyRequiredBoxDoesNothing()
{
    QFETCH(int, field);
    EnrolmentInput in = filledInput();
    switch (field) {
    case 1:
        in.grade.reset();
        break;
    case 2:
        in.majorCode.clear();
        break;
    case 3:
        in.studentState.reset();
        break;
    case 4:
        in.studentType.reset();
        break;
    case 5:
        in.schoolCode = QStringLiteral("\t");
        break;
    }
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    QVERIFY(!isComplete(in));
    QCOMPARE(
        saveEnrolment(school.connection(), school.context(), seven, in, gate), EnrolmentOutcome::NothingDone);
    // The checks come first: a major code that is no number raises no error then.
    if (field != 2)
        in.majorCode = QStringLiteral("11a");
    QCOMPARE(
        saveEnrolment(school.connection(), school.context(), seven, in, gate), EnrolmentOutcome::NothingDone);
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("0"));
}

void EnrolmentTest::invalidMajorCodeWritesNothing_data()
{
    test::addSchoolProviderRows();
}

void EnrolmentTest::invalidMajorCodeWritesNothing()
{
    EnrolmentInput in = filledInput();
    in.majorCode = QStringLiteral("11a");
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    QVERIFY_THROWS_EXCEPTION(Error, saveEnrolment(school.connection(), school.context(), seven, in, gate));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("0"));
}

void EnrolmentTest::failingClosingStatementRollsBack_data()
{
    test::addSchoolProviderRows();
}

void EnrolmentTest::failingClosingStatementRollsBack()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.failOnUpdate(QStringLiteral("Histories"));
    QVERIFY_THROWS_EXCEPTION(
        Error, saveEnrolment(school.connection(), school.context(), seven, filledInput(), gate));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("0"));
    QVERIFY(!school.connection().db().inTransaction());
}

void EnrolmentTest::cancelDeletesCurrentRowOnly_data()
{
    test::addSchoolProviderRows();
}

void EnrolmentTest::cancelDeletesCurrentRowOnly()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore) values"
                               " (7, 95, 1), (7, 95, 2), (7, 94, 1), (8, 95, 1)"));
    cancelEnrolment(school.connection(), school.context(), seven, gate);
    QCOMPARE(school.value(QStringLiteral("select StudentCode, Timeyear, TimeDore from dbo.Histories"
                                         " order by StudentCode, Timeyear, TimeDore"),
                 comma),
        QStringLiteral("7,94,1;7,95,2;8,95,1"));
    cancelEnrolment(school.connection(), school.context(), seven, gate);
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("3"));
}

void EnrolmentTest::majorNameLookup_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    addRowsPerProvider("existing major", QStringLiteral("1102"), QStringLiteral("رياضي فيزيك"));
    addRowsPerProvider("persian digits", QStringLiteral("۱۱۰۲"), QStringLiteral("رياضي فيزيك"));
    addRowsPerProvider("no such major", QStringLiteral("11"), QString());
    addRowsPerProvider("not a number", QStringLiteral("11-"), QString());
    addRowsPerProvider("empty", QString(), QString());
}

void EnrolmentTest::majorNameLookup()
{
    QFETCH(QString, typed);
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.exec(QStringLiteral("insert into dbo.Majors (MajorCode, Name) values (1102, 'رياضي فيزيك')"));
    QTEST(majorName(school.connection(), typed), "name");
}

SABT_TEST(EnrolmentTest)
#include "tst_enrolment.moc"
