#include "support/TestRegistry.h"

#include "support/SchoolFixture.h"
#include "students/Enrolment.h"
#include "students/StudentLookup.h"
#include "support/SchoolProviders.h"

#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

class StudentLookupTest : public QObject {
    Q_OBJECT
private slots:
    void existenceByTypedText_data();
    void existenceByTypedText();
    void birthDateSplit_data();
    void birthDateSplit();
    void rowOfEachKind_data();
    void rowOfEachKind();
    void nullColumnsReadEmpty_data();
    void nullColumnsReadEmpty();
    void missingStudentInfosEmptiesAddress_data();
    void missingStudentInfosEmptiesAddress();
    void enrolmentOfCurrentPeriodOnly_data();
    void enrolmentOfCurrentPeriodOnly();
    void sqlServerStatements();
};

void StudentLookupTest::existenceByTypedText_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    addRowsPerProvider("complete code", QStringLiteral("1234567"), true);
    addRowsPerProvider("prefix", QStringLiteral("1234"), false);
    addRowsPerProvider("persian digits", QStringLiteral("۱۲۳۴۵۶۷"), true);
    addRowsPerProvider("arabic-indic digits", QStringLiteral("١٢٣٤٥٦٧"), true);
    addRowsPerProvider("leading zero compares as a number", QStringLiteral("01234567"), true);
    addRowsPerProvider("trailing letter is no student, no error", QStringLiteral("1234567a"), false);
    addRowsPerProvider("blanks around", QStringLiteral(" 1234567 "), true);
    addRowsPerProvider("blank inside", QStringLiteral("123 4567"), false);
    addRowsPerProvider("sign", QStringLiteral("+1234567"), false);
    addRowsPerProvider("empty", QString(), false);
    addRowsPerProvider("beyond 64 bits", QStringLiteral("99999999999999999999"), false);
}

void StudentLookupTest::existenceByTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(1234567);
    // The tab and the command line make the code; a text that is none finds
    // no student.
    const auto code = StudentCode::parse(typed);
    QCOMPARE(code && StudentLookup(school.connection(), school.context()).find(*code), found);
}

void StudentLookupTest::birthDateSplit_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sal");
    QTest::addColumn<QString>("mah");
    QTest::addColumn<QString>("ruz");
    addRowsPerProvider("six digits", QStringLiteral("800515"), QStringLiteral("80"), QStringLiteral("05"),
        QStringLiteral("15"));
    addRowsPerProvider("five digits: a year below 10", QStringLiteral("50917"), QStringLiteral("05"),
        QStringLiteral("09"), QStringLiteral("17"));
    addRowsPerProvider("three digits: the year 00", QStringLiteral("102"), QStringLiteral("00"),
        QStringLiteral("01"), QStringLiteral("02"));
    addRowsPerProvider("null", QString(), QString(), QString(), QString());
}

void StudentLookupTest::birthDateSplit()
{
    QFETCH(QString, stored);
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(42);
    auto update = school.connection().prepare(QStringLiteral("update dbo.Students set BirthDate = ?"));
    if (stored.isNull())
        update->bindNull(1);
    else
        update->bindAll(stored);
    update->exec();
    const auto view = StudentLookup(school.connection(), school.context())
                          .find(StudentCode::fromText(QStringLiteral("42")));
    QVERIFY(view);
    const StudentRecord &r = view->record;
    QTEST(r.sal, "sal");
    QTEST(r.mah, "mah");
    QTEST(r.ruz, "ruz");
}

void StudentLookupTest::rowOfEachKind_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<int>("seri");
    QTest::addColumn<QString>("niroCode");
    addRowsPerProvider("kind 1: address data in Students", 1, QStringLiteral("خیابان ولیعصر"),
        QStringLiteral("02144556677"), 12, QStringLiteral("555"));
    addRowsPerProvider("kind 3: address data in StudentInfos", 3, QStringLiteral("کوچه یاس"),
        QStringLiteral("03512345678"), 2, QString());
    addRowsPerProvider("kind 5: address data in StudentInfos", 5, QStringLiteral("کوچه یاس"),
        QStringLiteral("03512345678"), 2, QString());
}

void StudentLookupTest::rowOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, provider);
    SchoolFixture school(kind, provider);
    school.addStudent(1234567);
    const auto view = StudentLookup(school.connection(), school.context())
                          .find(StudentCode::fromText(QStringLiteral("1234567")));
    QVERIFY(view);
    const StudentRecord &r = view->record;
    QCOMPARE(r.firstName, QStringLiteral("علی"));
    QCOMPARE(r.lastName, QStringLiteral("کریمی"));
    QCOMPARE(r.fatherName, QStringLiteral("حسین"));
    QCOMPARE(r.nationalCode, QStringLiteral("0012345678"));
    QCOMPARE(r.idno, QStringLiteral("123"));
    QCOMPARE(r.issuePlace, QStringLiteral("تهران"));
    QCOMPARE(r.birthPlace, QStringLiteral("يزد"));
    QCOMPARE(r.schoolCode, school.context().schCode);
    QCOMPARE(r.sex, 1);
    QCOMPARE(r.nationality, 0);
    QCOMPARE(r.religion, 1);
    QCOMPARE(r.studentType, 1);
    QCOMPARE(r.studentState, 1);
    QTEST(r.address, "address");
    QTEST(r.telephone, "telephone");
    QFETCH(int, seri);
    QCOMPARE(r.seriId, seri);
    QTEST(r.niroStudentCode, "niroCode");
}

void StudentLookupTest::nullColumnsReadEmpty_data()
{
    test::addSchoolProviderRows();
}

void StudentLookupTest::nullColumnsReadEmpty()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    school.exec(
        QStringLiteral("update dbo.Students set FirstName = null, Nationality = null, SeriID = null"));
    const auto view = StudentLookup(school.connection(), school.context())
                          .find(StudentCode::fromText(QStringLiteral("7")));
    QVERIFY(view);
    const StudentRecord &r = view->record;
    QCOMPARE(r.firstName, QString());
    QCOMPARE(r.nationality, std::nullopt);
    QCOMPARE(r.seriId, std::nullopt);
    QCOMPARE(r.lastName, QStringLiteral("کریمی"));
}

void StudentLookupTest::missingStudentInfosEmptiesAddress_data()
{
    test::addSchoolProviderRows();
}

void StudentLookupTest::missingStudentInfosEmptiesAddress()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    school.exec(QStringLiteral("delete from dbo.StudentInfos"));
    const auto view = StudentLookup(school.connection(), school.context())
                          .find(StudentCode::fromText(QStringLiteral("7")));
    QVERIFY(view);
    const StudentRecord &r = view->record;
    QCOMPARE(r.address, QString());
    QCOMPARE(r.telephone, QString());
    QCOMPARE(r.seriId, std::nullopt);
    QCOMPARE(r.serialId, QString());
    QCOMPARE(r.radifId, QString());
    // The command line shows the five columns as nulls, after the row of
    // dbo.Students.
    QStringList nulls;
    for (const auto &[name, value] : view->columns.mid(view->columns.size() - 5)) {
        if (!value.isValid())
            nulls << name;
    }
    QCOMPARE(nulls, QStringList({ "Address", "Telephone", "SeriID", "RadifID", "SerialID" }));
}

void StudentLookupTest::enrolmentOfCurrentPeriodOnly_data()
{
    test::addSchoolProviderRows();
}

void StudentLookupTest::enrolmentOfCurrentPeriodOnly()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    school.exec(QStringLiteral("insert into dbo.Majors (MajorCode, Name) values (1102, 'رياضي فيزيك')"));
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (7, 94, 1, 9, 1), (7, 95, 2, 8, 2), (7, 95, 1, 1102, 11)"));
    StudentLookup lookup(school.connection(), school.context());
    auto view = lookup.find(StudentCode::fromText(QStringLiteral("7")));
    QVERIFY(view && view->enrolment);
    QCOMPARE(view->enrolment->grade, 11);
    QCOMPARE(view->enrolment->majorCode, QStringLiteral("1102"));
    QCOMPARE(view->majorName, QStringLiteral("رياضي فيزيك"));

    school.context().timedore = 3;
    view = lookup.find(StudentCode::fromText(QStringLiteral("7")));
    QVERIFY(view);
    QVERIFY(!view->enrolment);
}

void StudentLookupTest::sqlServerStatements()
{
    const Dialect server(Dialect::Kind::SqlServer);
    const QString common = QStringLiteral(
        "select s.StudentCode, convert(nvarchar(100),s.FirstName) as FirstName, "
        "convert(nvarchar(100),s.LastName) as"
        " LastName, s.NationalCode, convert(nvarchar(100),s.FatherName) as FatherName, s.IDno,"
        " convert(nvarchar(100),s.IssuePlace) as IssuePlace, s.BirthDate, s.Nationality, s.Religion, "
        "convert(nvarchar(100),s.BirthPlace) as BirthPlace, s.Sex, "
        "s.FamilyState,"
        " s.StudentType, s.StudentState, s.SchoolCode, s.EntranceTimeYear, ");
    const QString where = QStringLiteral(" from dbo.Students s where s.StudentCode = ?");
    QCOMPARE(StudentLookup::statements(server, 2).student,
        common
            + QStringLiteral("convert(nvarchar(300),s.Address) as Address, s.Telephone, s.IsTransfered,"
                             " s.EditDate, s.GraduateConfirmed, s.JaheshiRahnamaee, s.PostCode, s.SeriID,"
                             " s.SerialID, s.RadifID, s.NiroStudentCode")
            + where);
    QCOMPARE(StudentLookup::statements(server, 5).student,
        common
            + QStringLiteral(
                "s.SabtPlaceCode, s.LastTimeYear, s.LastTimeDore, s.LastGrade, s.LastClassRoomCode")
            + where);
    QCOMPARE(majorNameStatement(server),
        QStringLiteral("SELECT  DISTINCT   convert(nvarchar(100), m.Name) as  majorname from dbo.Majors m"
                       " where m.MajorCode = ?"));
}

SABT_TEST(StudentLookupTest)
#include "tst_studentlookup.moc"
