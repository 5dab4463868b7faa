/*
 * Saves a student record through saveStudent and createStudentRow and checks with plain SQL what
 * landed in dbo.Students and dbo.StudentInfos. A test opens a SchoolFixture for a kind and a
 * provider, puts a row there where one is needed, calls the save with the shared gate and then
 * reads the columns back as one string joined by "|". The bool passed to saveStudent separates a
 * registration (true) from an edit (false). Saving needs an existing Students row, so
 * createStudentRow or addStudent has to come first. Refused and failed saves are checked by
 * comparing the columns read before and after.
 */
#include "support/TestRegistry.h"

#include "db/Error.h"
#include "schooldb/StudentCode.h"
#include "students/StudentLookup.h"
#include "students/StudentSave.h"
#include "support/RecordingGate.h"
#include "support/SchoolFixture.h"
#include "support/StudentRecords.h"
#include "support/SchoolProviders.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Commits at once: these tests look at the statements, not the journal.
test::RecordingGate gate;


// The SQL in studentColumns has this code as a literal 7, and addStudent(7) seeds the same row;
// change all of them together.
const StudentCode seven = StudentCode::fromText(QStringLiteral("7"));

// The order of these sixteen columns has to match the sixteen parts of savedColumns, since the two
// are compared as whole strings.
const QString studentColumns = QStringLiteral("select FirstName, LastName, NationalCode, FatherName, IDno ,"
                                              " IssuePlace, BirthDate, Nationality, Religion, BirthPlace, "
                                              "Sex"
                                              ", StudentType, StudentState, SchoolCode, EntranceTimeYear ,"
                                              " HashCode from dbo.Students where StudentCode = 7");
// What filledStudentRecord() must leave in studentColumns. The seventh part, 811203, is the birth
// date put together as one number from year 81, month 12 and day 03.
const QString savedColumns
    = QStringLiteral("مریم|نیکی|0098765432|رضا|456|بم|811203|1|2|کرمان|2|2|2|12345|95|0");

} // namespace

// Qt Test pairs a slot with the slot of the same name plus _data and runs it once for each row
// made there. Rows are made per provider, so a test must fetch "provider" and hand it to its
// fixture.
class StudentSaveTest : public QObject {
    Q_OBJECT
private slots:
    void emptyRequiredBoxDoesNothing_data();
    void emptyRequiredBoxDoesNothing();
    void editWritesShownDataOnly_data();
    void editWritesShownDataOnly();
    void registrationWritesInitialValues_data();
    void registrationWritesInitialValues();
    void valuesStoredAsTyped_data();
    void valuesStoredAsTyped();
    void birthDateRoundTrip_data();
    void birthDateRoundTrip();
    void saveWithoutRowIsAnError_data();
    void saveWithoutRowIsAnError();
    void tenDigitCode_data();
    void tenDigitCode();
    void missingStudentInfosRowKeepsAddressUnsaved_data();
    void missingStudentInfosRowKeepsAddressUnsaved();
    void failingSecondStatementLeavesBothTables_data();
    void failingSecondStatementLeavesBothTables();
    void numberColumns_data();
    void numberColumns();
    void createRowTwiceFailsSecondTime_data();
    void createRowTwiceFailsSecondTime();
};

// The number stored in "field" is the index into names, and the test's switch uses it to pick the
// box to empty. The order of names must therefore follow the case numbers: names[9] is "salt" and
// case 9 clears sal.
void StudentSaveTest::emptyRequiredBoxDoesNothing_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("field");
    const char *names[] = { "FirstName", "LastName", "NationalCode", "Nationality", "idno", "FatherName",
        "BirthPlace", "IssuePlace", "Religion", "salt", "maht", "ruzt", "sex", "Address", "Telephone",
        "SerialID", "RadifID", "SeriID", "StudentState", "StudentType", "schoolcode" };
    // The bound is the length of names, and the cases run from 0 to 20. A new box needs a name, a
    // higher bound and a case, or it goes untested.
    for (int i = 0; i < 21; ++i)
        addRowsPerProvider(names[i], i);
}

void StudentSaveTest::emptyRequiredBoxDoesNothing()
{
    QFETCH(int, field);
    StudentRecord r = test::filledStudentRecord();
    // Text made of spaces and tabs must count as empty, just like a cleared string; the cases
    // below use both forms.
    const QString blanks = QStringLiteral(" \t ");
    // One box is emptied and the others stay filled, so an incomplete record can be due to that
    // box alone.
    switch (field) {
    case 0:
        r.firstName = blanks;
        break;
    case 1:
        r.lastName = blanks;
        break;
    case 2:
        r.nationalCode.clear();
        break;
    case 3:
        r.nationality.reset();
        break;
    case 4:
        r.idno = blanks;
        break;
    case 5:
        r.fatherName.clear();
        break;
    case 6:
        r.birthPlace = blanks;
        break;
    case 7:
        r.issuePlace.clear();
        break;
    case 8:
        r.religion.reset();
        break;
    case 9:
        r.sal.clear();
        break;
    case 10:
        r.mah = QStringLiteral(" ");
        break;
    case 11:
        r.ruz.clear();
        break;
    case 12:
        r.sex.reset();
        break;
    case 13:
        r.address = blanks;
        break;
    case 14:
        r.telephone.clear();
        break;
    case 15:
        r.serialId.clear();
        break;
    case 16:
        r.radifId.clear();
        break;
    case 17:
        r.seriId.reset();
        break;
    case 18:
        r.studentState.reset();
        break;
    case 19:
        r.studentType.reset();
        break;
    case 20:
        r.schoolCode = blanks;
        break;
    }
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    // Read before the save, so that the last comparison shows that the refused save left the row
    // as it was.
    const QString before = school.value(studentColumns);
    // isComplete and saveStudent must agree: a record that the first calls incomplete gives
    // NothingDone from the second, not an exception.
    QVERIFY(!isComplete(r));
    QCOMPARE(
        saveStudent(school.connection(), school.context(), seven, r, false, gate), SaveOutcome::NothingDone);
    QCOMPARE(school.value(studentColumns), before);
}

// Kind 1 keeps the address in Students, kinds 3 and 5 keep it in StudentInfos, so both storage
// layouts are covered.
void StudentSaveTest::editWritesShownDataOnly_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    addRowsPerProvider("kind 1", 1);
    addRowsPerProvider("kind 3", 3);
    addRowsPerProvider("kind 5", 5);
}

void StudentSaveTest::editWritesShownDataOnly()
{
    QFETCH(int, kind);
    QFETCH(QString, provider);
    SchoolFixture school(kind, provider);
    school.addStudent(7);
    QCOMPARE(saveStudent(school.connection(), school.context(), seven, test::filledStudentRecord(), false, gate),
        SaveOutcome::Saved);
    QCOMPARE(school.value(studentColumns), savedColumns);
    // The registration test saves the same record and expects 0 here. An edit must not reset
    // FamilyState to that initial value.
    QCOMPARE(school.value(QStringLiteral("select FamilyState from dbo.Students")), QStringLiteral("3"));
    // Niro kinds hold address and serial parts in Students, with the phone in Telephone; the
    // others hold them in StudentInfos, with the phone in HomeTelephone. The sixth column is the
    // kind's own: NiroStudentCode, or LastTimeYear fetched by a subquery that relies on Students
    // having a single row.
    const QString addressQuery = isNiroKind(kind)
        ? QStringLiteral("select Address, Telephone, SeriID, SerialID, RadifID"
                         ", NiroStudentCode from dbo.Students")
        : QStringLiteral("select Address, HomeTelephone, SeriID, SerialID ,"
                         " RadifID, (select LastTimeYear from dbo.Students) from dbo.StudentInfos");
    QCOMPARE(school.value(addressQuery),
        isNiroKind(kind) ? QStringLiteral("میدان آزادی|0341|43|112233|45|777")
                         : QStringLiteral("میدان آزادی|0341|43|112233|45|95"));
}

// "columns" and "initial" are matched by position, so 0|0|1|0|0|0|95 for kind 3 means LastTimeDore
// 1, LastTimeYear 95 and 0 for the rest. Kind 6 has no LastMajorCode, so its list is one column
// and one value shorter; asking for that column would make the query fail.
void StudentSaveTest::registrationWritesInitialValues_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("initial");
    const QString niro = QStringLiteral("FamilyState, IsTransfered, EditDate, GraduateConfirmed, "
                                        "JaheshiRahnamaee, PostCode, EntranceTimeYear");
    addRowsPerProvider("kind 1", 1, niro, QStringLiteral("0|1|0|0|0|0|95"));
    addRowsPerProvider("kind 2", 2, niro, QStringLiteral("0|1|0|0|0|0|95"));
    addRowsPerProvider("kind 3", 3,
        QStringLiteral("FamilyState, SabtPlaceCode, LastTimeDore, LastMajorCode, LastGrade,"
                       " LastClassRoomCode, LastTimeYear"),
        QStringLiteral("0|0|1|0|0|0|95"));
    addRowsPerProvider("kind 6: no LastMajorCode", 6,
        QStringLiteral("FamilyState, SabtPlaceCode, LastTimeDore, LastGrade, LastClassRoomCode,"
                       " LastTimeYear"),
        QStringLiteral("0|0|1|0|0|95"));
}

void StudentSaveTest::registrationWritesInitialValues()
{
    QFETCH(int, kind);
    QFETCH(QString, provider);
    QFETCH(QString, columns);
    SchoolFixture school(kind, provider);
    // The row is made with the Persian digit and saved with the ASCII one, so both spellings must
    // give the same key.
    createStudentRow(school.connection(), StudentCode::fromText(QStringLiteral("۷")), gate);
    // saveStudent does not add a missing StudentInfos row, so the kinds that use that table get
    // one here.
    if (!isNiroKind(kind))
        school.exec(QStringLiteral("insert into dbo.StudentInfos (StudentCode) values (7)"));
    QCOMPARE(saveStudent(school.connection(), school.context(), seven, test::filledStudentRecord(), true, gate),
        SaveOutcome::Saved);
    QCOMPARE(school.value(studentColumns), savedColumns);
    QStringList parts;
    // Names are trimmed and wrapped one by one, so the list may have blanks after its commas: "
    // EditDate" becomes coalesce(EditDate, '-').
    for (const QString &column : columns.split(QLatin1Char(',')))
        parts << QStringLiteral("coalesce(%1, '-')").arg(column.trimmed());
    QTEST(school.value(QStringLiteral("select ") + parts.join(QStringLiteral(", "))
              + QStringLiteral(" from dbo.Students")),
        "initial");
}

void StudentSaveTest::valuesStoredAsTyped_data()
{
    test::addSchoolProviderRows();
}

// Names keep their outer blanks, while digits are brought to one form. The national code mixes
// Persian and Arabic digits and comes back in ASCII with its two leading zeros, which it would
// lose as a number. Date parts 80, 5 and 15 become 800515, the month padded to two digits.
void StudentSaveTest::valuesStoredAsTyped()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    StudentRecord r = test::filledStudentRecord();
    r.firstName = QStringLiteral(" مریم ");
    r.sal = QStringLiteral("80");
    r.mah = QStringLiteral("5");
    r.ruz = QStringLiteral("15");
    r.nationalCode = QStringLiteral("۰۰۹۸٧٦٥٤٣٢");
    QCOMPARE(saveStudent(school.connection(), school.context(), StudentCode::fromText(QStringLiteral("٧")), r,
                 false, gate),
        SaveOutcome::Saved);
    QCOMPARE(school.value(QStringLiteral("select FirstName, BirthDate, NationalCode"
                                         " from dbo.Students")),
        QStringLiteral(" مریم |800515|0098765432"));
}

// The stored date is year * 10000 + month * 100 + day, so leading zeros vanish: 00, 1, 2 gives
// 102. Reading it back has to restore them to reach 00/01/02. The rows vary the number of digits
// in each part, which is where a wrong split would show.
void StudentSaveTest::birthDateRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("sal");
    QTest::addColumn<QString>("mah");
    QTest::addColumn<QString>("ruz");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The parts come as UTF-8 literals because one row uses Persian digits. The argument order
    // must stay that of the columns above: sal, mah, ruz, stored, shown.
    const auto row = [](const char *name, const char *sal, const char *mah, const char *ruz,
                         const char *stored, const char *shown) {
        addRowsPerProvider(name, QString::fromUtf8(sal), QString::fromUtf8(mah), QString::fromUtf8(ruz),
            QString::fromUtf8(stored), QString::fromUtf8(shown));
    };
    row("year 00, one-digit month and day", "00", "1", "2", "102", "00/01/02");
    // 5 * 10000 + 9 * 100 + 17 = 50917, five digits. Splitting it from the left in pairs would
    // give year 50, so the parts have to be taken from the right.
    row("year 05, two-digit month and day", "05", "09", "17", "50917", "05/09/17");
    row("year 05 typed with one digit", "5", "9", "17", "50917", "05/09/17");
    row("year 09, two-digit month, one-digit day", "09", "12", "3", "91203", "09/12/03");
    row("year 10, one-digit month, two-digit day", "10", "5", "31", "100531", "10/05/31");
    row("year 80, one-digit month", "80", "5", "15", "800515", "80/05/15");
    row("year 99, two-digit month and day", "99", "12", "30", "991230", "99/12/30");
    row("persian digits", "۰۵", "۹", "۱۷", "50917", "05/09/17");
    // Blanks around a part are dropped, unlike those around a first name, which are stored.
    row("blanks around a part", "05", " 9", "17 ", "50917", "05/09/17");
}

// What the tab saves is what the next lookup shows, on every provider.
void StudentSaveTest::birthDateRoundTrip()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    StudentRecord r = test::filledStudentRecord();
    QFETCH(QString, sal);
    QFETCH(QString, mah);
    QFETCH(QString, ruz);
    r.sal = sal;
    r.mah = mah;
    r.ruz = ruz;
    QCOMPARE(saveStudent(school.connection(), school.context(), seven, r, false, gate), SaveOutcome::Saved);
    QTEST(school.value(QStringLiteral("select BirthDate from dbo.Students")), "stored");
    // The lookup uses the same connection and context as the save, so the two are tested as a pair
    // and not just against the SQL value.
    const auto back = StudentLookup(school.connection(), school.context()).find(seven);
    // Stops the test when no student is found, before back is dereferenced below.
    QVERIFY(back);
    const QString shown
        = back->record.sal + QLatin1Char('/') + back->record.mah + QLatin1Char('/') + back->record.ruz;
    QTEST(shown, "shown");
}

void StudentSaveTest::saveWithoutRowIsAnError_data()
{
    test::addSchoolProviderRows();
}

// Even with the registration flag set, saving to a code without a Students row throws and leaves
// the table empty. A caller has to run createStudentRow first.
void StudentSaveTest::saveWithoutRowIsAnError()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    QVERIFY_THROWS_EXCEPTION(
        Error, saveStudent(school.connection(), school.context(), seven, test::filledStudentRecord(), true, gate));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("0"));
}

void StudentSaveTest::tenDigitCode_data()
{
    test::addSchoolProviderRows();
}

// A national code taken as the student code needs the bigint range.
void StudentSaveTest::tenDigitCode()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    // Blanks around the code and Persian digits are accepted; the SQL below spells the same number
    // in ASCII.
    const StudentCode code = StudentCode::fromText(QStringLiteral(" ۴۹۸۱۲۳۴۵۶۷ "));
    createStudentRow(school.connection(), code, gate);
    school.exec(QStringLiteral("insert into dbo.StudentInfos (StudentCode) values (4981234567)"));
    QCOMPARE(saveStudent(school.connection(), school.context(), code, test::filledStudentRecord(), true, gate),
        SaveOutcome::Saved);
    // createStudentRow alone already puts the code in the table. Asking for a filled FirstName
    // shows that the save reached that row.
    QCOMPARE(school.value(QStringLiteral("select StudentCode from dbo.Students where FirstName is not null")),
        QStringLiteral("4981234567"));
    QCOMPARE(
        school.value(QStringLiteral("select HomeTelephone from dbo.StudentInfos")), QStringLiteral("0341"));
}

void StudentSaveTest::missingStudentInfosRowKeepsAddressUnsaved_data()
{
    test::addSchoolProviderRows();
}

// A missing StudentInfos row is tolerated where a missing Students row is an error: the save still
// reports Saved and writes the Students columns, but the address is not stored and no row is added
// for it.
void StudentSaveTest::missingStudentInfosRowKeepsAddressUnsaved()
{
    QFETCH(QString, provider);
    SchoolFixture school(5, provider);
    school.addStudent(7);
    // Takes away the row that would otherwise receive the address.
    school.exec(QStringLiteral("delete from dbo.StudentInfos"));
    QCOMPARE(saveStudent(school.connection(), school.context(), seven, test::filledStudentRecord(), false, gate),
        SaveOutcome::Saved);
    QCOMPARE(school.value(studentColumns), savedColumns);
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.StudentInfos")), QStringLiteral("0"));
}

void StudentSaveTest::failingSecondStatementLeavesBothTables_data()
{
    test::addSchoolProviderRows();
}

// The two updates must succeed or fail together. The update of StudentInfos is made to fail, and
// the Students columns must then read as before, so a change already made there has to be rolled
// back.
void StudentSaveTest::failingSecondStatementLeavesBothTables()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    // Has to come after addStudent and before the save; the error it raises is recognised below by
    // the text "boom".
    school.failOnUpdate(QStringLiteral("StudentInfos"));
    const QString students = school.value(studentColumns);
    const QString infos = school.value(QStringLiteral("select Address, HomeTelephone from dbo.StudentInfos"));
    try {
        saveStudent(school.connection(), school.context(), seven, test::filledStudentRecord(), false, gate);
        // Reached when the save did not throw, which would mean that the failure was swallowed.
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY(e.message().contains(QStringLiteral("boom")));
    }
    QCOMPARE(school.value(studentColumns), students);
    QCOMPARE(school.value(QStringLiteral("select Address, HomeTelephone from dbo.StudentInfos")), infos);
    // The failed save must also close its transaction, or later statements on this connection
    // would run inside it.
    QVERIFY(!school.connection().db().inTransaction());
}

void StudentSaveTest::createRowTwiceFailsSecondTime_data()
{
    test::addSchoolProviderRows();
}

// A new row holds the code with FirstName still unset, shown as "-". A second call for the same
// code must throw instead of being ignored or adding a duplicate, so the count stays 1.
void StudentSaveTest::createRowTwiceFailsSecondTime()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    createStudentRow(school.connection(), StudentCode::fromText(QStringLiteral("88")), gate);
    QCOMPARE(school.value(QStringLiteral("select StudentCode, FirstName from dbo.Students")),
        QStringLiteral("88|-"));
    QVERIFY_THROWS_EXCEPTION(
        Error, createStudentRow(school.connection(), StudentCode::fromText(QStringLiteral("88")), gate));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("1"));
}

// Only the day, the school code and the Niro code vary; year 81 and month 12 come from the filled
// record. A null QString in "stored" marks a row whose save has to throw.
void StudentSaveTest::numberColumns_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("ruz");
    QTest::addColumn<QString>("schoolCode");
    QTest::addColumn<QString>("niroCode");
    QTest::addColumn<QString>("stored"); // empty: refused
    addRowsPerProvider("numbers", QStringLiteral("03"), QStringLiteral("12345"), QStringLiteral("777"),
        QStringLiteral("811203|12345|777"));
    // Outer blanks go before the number is read, so " 12345 " is stored as 12345.
    addRowsPerProvider("blanks around numbers dropped", QStringLiteral("03"), QStringLiteral(" 12345 "),
        QStringLiteral("777 "), QStringLiteral("811203|12345|777"));
    // The Niro code is not among the required boxes, so leaving it empty does not block the save;
    // it is stored as 0.
    addRowsPerProvider("empty Niro code is 0", QStringLiteral("۰۳"), QStringLiteral("۱۲۳۴۵"), QString(),
        QStringLiteral("811203|12345|0"));
    addRowsPerProvider("letter in the birth date", QStringLiteral("0x"), QStringLiteral("12345"),
        QStringLiteral("777"), QString());
    // A blank inside a number is refused, not dropped: "0 3" must not turn into 03.
    addRowsPerProvider("blank inside the day", QStringLiteral("0 3"), QStringLiteral("12345"),
        QStringLiteral("777"), QString());
    // "003" has the value 3 but is one digit too long for a day, so checking the value alone would
    // not be enough.
    addRowsPerProvider("three digits in the day", QStringLiteral("003"), QStringLiteral("12345"),
        QStringLiteral("777"), QString());
    addRowsPerProvider("letter in the school code", QStringLiteral("03"), QStringLiteral("12a"),
        QStringLiteral("777"), QString());
    addRowsPerProvider("letter in the Niro code", QStringLiteral("03"), QStringLiteral("12345"),
        QStringLiteral("n777"), QString());
}

void StudentSaveTest::numberColumns()
{
    QFETCH(QString, provider);
    QFETCH(QString, ruz);
    QFETCH(QString, schoolCode);
    QFETCH(QString, niroCode);
    QFETCH(QString, stored);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    StudentRecord r = test::filledStudentRecord();
    r.ruz = ruz;
    r.schoolCode = schoolCode;
    r.niroStudentCode = niroCode;
    const QString query = QStringLiteral("select BirthDate, SchoolCode, NiroStudentCode from dbo.Students");
    const QString before = school.value(query);
    // A bad number is an exception, whereas an empty required box gives NothingDone. Comparing
    // with the earlier values shows that no column was written, not even the valid ones.
    if (stored.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(
            Error, saveStudent(school.connection(), school.context(), seven, r, false, gate));
        QCOMPARE(school.value(query), before);
        return;
    }
    saveStudent(school.connection(), school.context(), seven, r, false, gate);
    QCOMPARE(school.value(query), stored);
    // SQLite stores what it is given; SQL Server's columns take numbers only.
    if (!school.onServer()) {
        // typeof is SQLite's function and gives the storage class. A value kept as text would read
        // the same in the comparison above but give "text" here.
        QCOMPARE(
            school.value(QStringLiteral(
                "select typeof(BirthDate), typeof(SchoolCode), typeof(NiroStudentCode) from dbo.Students")),
            QStringLiteral("integer|integer|integer"));
    }
}

SABT_TEST(StudentSaveTest)
#include "tst_studentsave.moc"
