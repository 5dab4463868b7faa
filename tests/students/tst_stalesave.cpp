#include "support/TestRegistry.h"

#include "students/Enrolment.h"
#include "students/StudentSave.h"
#include "students/StudentVersion.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"
#include "support/StudentRecords.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

const StudentCode seven = StudentCode::fromText(QStringLiteral("7"));

EnrolmentInput enrolment(int grade)
{
    EnrolmentInput in;
    in.grade = grade;
    in.majorCode = QStringLiteral("1102");
    in.studentState = 1;
    in.studentType = 3;
    in.schoolCode = QStringLiteral("12345");
    return in;
}

StudentRecord named(const QString &firstName)
{
    StudentRecord record = test::filledStudentRecord();
    record.firstName = firstName;
    return record;
}

// What each session writes, and what the test reads to see whose values
// stand.
enum class Save { Personal, Address, Enrolment, EnrolmentCancel, NewRow };

// The save of one session, through the same core path the window takes,
// with the version that session read.
void save(Save what, SchoolConnection &connection, const WorkingContext &context, const StudentCode &code,
    const QString &value, StudentVersion &version, ChangeGate &gate)
{
    switch (what) {
    case Save::Personal:
        saveStudent(connection, context, code, named(value), false, gate, nullptr, &version);
        return;
    case Save::Address: {
        StudentRecord record = test::filledStudentRecord();
        record.address = value;
        saveStudent(connection, context, code, record, false, gate, nullptr, &version);
        return;
    }
    case Save::Enrolment:
        saveEnrolment(connection, context, code, enrolment(value.toInt()), gate, nullptr, &version);
        return;
    case Save::EnrolmentCancel:
        cancelEnrolment(connection, context, code, gate, nullptr, &version);
        return;
    case Save::NewRow:
        createStudentRow(connection, code, gate, nullptr, &version);
        return;
    }
}

QString stands(Save what, SchoolFixture &school)
{
    switch (what) {
    case Save::Personal:
        return school.value(QStringLiteral("select FirstName from dbo.Students where StudentCode = 7"));
    case Save::Address:
        return school.value(QStringLiteral("select Address from dbo.StudentInfos where StudentCode = 7"));
    case Save::Enrolment:
    case Save::EnrolmentCancel:
        return school.value(QStringLiteral(
            "select Grade from dbo.Histories where StudentCode = 7 and Timeyear = 95 and TimeDore = 1"));
    case Save::NewRow:
        return school.value(QStringLiteral("select count(*) from dbo.Students where StudentCode = 7"));
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Save)

// Two sessions on one school database, as two windows or two computers:
// each reads student 7, then saves through the core path with what it read.
class StaleSaveTest : public QObject {
    Q_OBJECT
private slots:
    void secondSaveOverOtherSessionRefused_data();
    void secondSaveOverOtherSessionRefused();
    void ownSavesInTurnAccepted_data();
    void ownSavesInTurnAccepted();
};

void StaleSaveTest::secondSaveOverOtherSessionRefused_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Save>("what");
    QTest::addColumn<QString>("first"); // session B's value
    QTest::addColumn<QString>("second"); // session A's, refused
    QTest::addColumn<QString>("standing");
    addRowsPerProvider("personal data, Niro", 1, Save::Personal, QStringLiteral("سارا"),
        QStringLiteral("مینا"), QStringLiteral("سارا"));
    addRowsPerProvider("personal data, Rahnamaee", 3, Save::Personal, QStringLiteral("سارا"),
        QStringLiteral("مینا"), QStringLiteral("سارا"));
    addRowsPerProvider("address in StudentInfos", 5, Save::Address, QStringLiteral("كوچه نرگس"),
        QStringLiteral("كوچه لاله"), QStringLiteral("كوچه نرگس"));
    addRowsPerProvider(
        "enrolment", 1, Save::Enrolment, QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("11"));
    addRowsPerProvider("enrolment cancelled over a new enrolment", 1, Save::EnrolmentCancel,
        QStringLiteral("11"), QString(), QStringLiteral("11"));
    addRowsPerProvider(
        "new row for a code given one meanwhile", 1, Save::NewRow, QString(), QString(), QStringLiteral("1"));
}

// A reads, B saves, A saves: A is refused with nothing written, B's values
// stand.
void StaleSaveTest::secondSaveOverOtherSessionRefused()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    QFETCH(Save, what);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, standing);
    SchoolFixture school(kind, provider);
    if (what != Save::NewRow)
        school.addStudent(7);
    SchoolConnection &a = school.connection();
    const std::unique_ptr<SchoolConnection> b = school.database().open();
    const WorkingContext context = school.context();
    StudentVersion readByA = StudentVersion::read(a, context, seven);
    StudentVersion readByB = StudentVersion::read(*b, context, seven);
    test::RecordingGate gateOfB;
    if (what == Save::Address) {
        // Another program changes the StudentInfos row alone.
        auto update
            = b->prepare(QStringLiteral("update dbo.StudentInfos set Address = ? where StudentCode = ?"));
        update->bindAll(first, seven.value());
        update->exec();
    } else {
        save(what == Save::EnrolmentCancel ? Save::Enrolment : what, *b, context, seven, first, readByB,
            gateOfB);
    }
    QCOMPARE(stands(what, school), standing);

    test::RecordingGate gateOfA;
    const StudentVersion before = readByA;
    QVERIFY_THROWS_EXCEPTION(StaleStudent, save(what, a, context, seven, second, readByA, gateOfA));
    QVERIFY(gateOfA.parts.empty());
    QCOMPARE(readByA.personal, before.personal);
    QCOMPARE(readByA.enrolment, before.enrolment);
    QCOMPARE(stands(what, school), standing);

    // Read again, A saves.
    readByA = StudentVersion::read(a, context, seven);
    if (what != Save::NewRow) {
        save(what, a, context, seven, second, readByA, gateOfA);
        QCOMPARE(stands(what, school), what == Save::EnrolmentCancel ? QStringLiteral("<no row>") : second);
    }
}

void StaleSaveTest::ownSavesInTurnAccepted_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    addRowsPerProvider("Niro", 1);
    addRowsPerProvider("Tosifi", 5);
}

// One session saving again and again, the personal data and the enrolment
// in turn, after one read, and a change to another student meanwhile: each
// save keeps the version current, none is refused.
void StaleSaveTest::ownSavesInTurnAccepted()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    SchoolFixture school(kind, provider);
    school.addStudent(7);
    school.addStudent(8);
    SchoolConnection &a = school.connection();
    const WorkingContext context = school.context();
    test::RecordingGate gate;
    StudentVersion version = StudentVersion::read(a, context, seven);
    saveStudent(a, context, seven, named(QStringLiteral("سارا")), false, gate, nullptr, &version);
    school.exec(QStringLiteral("update dbo.Students set FirstName = 'x' where StudentCode = 8"));
    if (isNiroKind(kind)) {
        saveEnrolment(a, context, seven, enrolment(11), gate, nullptr, &version);
        saveEnrolment(a, context, seven, enrolment(12), gate, nullptr, &version);
    }
    saveStudent(a, context, seven, named(QStringLiteral("مینا")), false, gate, nullptr, &version);
    QCOMPARE(stands(Save::Personal, school), QStringLiteral("مینا"));
    if (isNiroKind(kind)) {
        QCOMPARE(stands(Save::Enrolment, school), QStringLiteral("12"));
        cancelEnrolment(a, context, seven, gate, nullptr, &version);
    }
    QVERIFY(StudentVersion::read(a, context, seven).sameData(version));
}

SABT_TEST(StaleSaveTest)
#include "tst_stalesave.moc"
