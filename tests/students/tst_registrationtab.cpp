#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "demo/DemoGenerator.h"
#include "students/RegistrationTab.h"
#include "support/SchoolFixture.h"
#include "widgets/CodeComboWidget.h"
#include "widgets/MessageDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

const QString recordDetails = QStringLiteral("ثبت مشخصات");
const QString recordChanges = QStringLiteral("ثبت تغييرات");
const QString changesRecorded = QStringLiteral("تغييرات ثبت گرديد");

// Types text key by key, Persian letters and digits included.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The registration tab on a school database, the way the main window shows it.
class TabDriver {
public:
    TabDriver(SchoolConnection &connection, const WorkingContext &context)
        : tab([&connection] { return &connection; })
    {
        tab.setContext(context);
        tab.show();
    }

    QLineEdit *edit(const char *name) { return tab.findChild<QLineEdit *>(QLatin1String(name)); }
    CodeComboWidget *combo(const char *name) { return tab.findChild<CodeComboWidget *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return tab.findChild<QPushButton *>(QLatin1String(name)); }
    QString text(const char *name) { return edit(name)->text(); }

    // Replaces the student code as a user would: select all, then type.
    void typeCode(const QString &code)
    {
        QLineEdit *box = edit("StudentCode");
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, code);
    }
    void retype(const char *name, const QString &text)
    {
        QLineEdit *box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, text);
    }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void choose(const char *name, int index)
    {
        CodeComboWidget *box = combo(name);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    RegistrationTab tab;
};

} // namespace

class RegistrationTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void rightToLeftRows();
    void typingExistingCodeCharacterByCharacter_data();
    void typingExistingCodeCharacterByCharacter();
    void notADigitIsNoStudentWithoutError();
    void notACodeIsAnErrorOnEveryButton_data();
    void notACodeIsAnErrorOnEveryButton();
    void lookupEnablesSaveButtons_data();
    void lookupEnablesSaveButtons();
    void changeHandlersEnableButtons_data();
    void changeHandlersEnableButtons();
    void storedCodesChooseFirstEntryOrNone_data();
    void storedCodesChooseFirstEntryOrNone();
    void birthDateAndNullColumns();
    void storedTextLongerThanTheBoxShownWhole();
    void missingStudentInfosEmptiesAddress_data();
    void missingStudentInfosEmptiesAddress();
    void newStudentCreatedThenSaved_data();
    void newStudentCreatedThenSaved();
    void makestubtnResetsTheTab();
    void saveWithoutCreatingShowsError();
    void editSaveStoresAsTyped();
    void emptyRequiredBoxIsNamed();
    void failingSaveLeavesBothTables_data();
    void failingSaveLeavesBothTables();
    void enrolmentPanel();
    void listsFollowSchoolKind();
    void persianNamesRoundTrip_data();
    void persianNamesRoundTrip();
    void droppedConnectionIsAnError();

private:
    QTemporaryDir m_demo;
};

void RegistrationTabTest::init()
{
    MessageDialogs::setTestMode(true);
}

void RegistrationTabTest::cleanup()
{
    MessageDialogs::setTestMode(false);
}

void RegistrationTabTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("centred");
    const int none = 32767;
    QTest::newRow("StudentCode") << "StudentCode"
                                 << "كد دانش آموزي:" << none << true;
    QTest::newRow("FirstName") << "FirstName"
                               << "نام :" << none << false;
    QTest::newRow("LastName") << "LastName"
                              << "نام خانوادگي :" << none << false;
    QTest::newRow("FatherName") << "FatherName"
                                << "نام پدر:" << none << false;
    QTest::newRow("NationalCode") << "NationalCode"
                                  << "كد ملي :" << 11 << true;
    QTest::newRow("IssuePlace") << "IssuePlace"
                                << "محل صدور :" << none << false;
    QTest::newRow("idno") << "idno"
                          << "شماره شناسنامه :" << none << true;
    QTest::newRow("BirthPlace") << "BirthPlace"
                                << "محل تولد :" << none << false;
    QTest::newRow("RadifID") << "RadifID" << QString() << 2 << false;
    QTest::newRow("SerialID") << "SerialID" << QString() << 6 << false;
    QTest::newRow("ruzt") << "ruzt"
                          << "تاريخ تولد :" << 2 << true;
    QTest::newRow("maht") << "maht" << QString() << 2 << true;
    QTest::newRow("salt") << "salt" << QString() << 2 << true;
    QTest::newRow("schoolcode") << "schoolcode"
                                << "کد مدرسه:" << none << false;
    QTest::newRow("NiroStudentCode") << "NiroStudentCode"
                                     << "كد قبلي Niro :" << none << false;
    QTest::newRow("Telephone") << "Telephone"
                               << "تلفن منزل :" << none << false;
    QTest::newRow("Address") << "Address"
                             << "آدرس:" << none << false;
    QTest::newRow("majorcode") << "majorcode"
                               << "رشته :" << 6 << true;
}

void RegistrationTabTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(int, maxLength);
    QFETCH(bool, centred);
    RegistrationTab tab([] { return nullptr; });
    auto *box = tab.findChild<QLineEdit *>(name);
    QVERIFY(box);
    QCOMPARE(box->maxLength(), maxLength);
    QCOMPARE(bool(box->alignment() & Qt::AlignHCenter), centred);
    if (!label.isEmpty()) {
        auto *caption = tab.findChild<QLabel *>(QStringLiteral("lbl") + name);
        QVERIFY(caption);
        QCOMPARE(caption->text(), label);
    }
    QCOMPARE(box->isEnabled(), name != QLatin1String("NiroStudentCode"));
}

void RegistrationTabTest::rightToLeftRows()
{
    RegistrationTab tab([] { return nullptr; });
    tab.resize(621, 560);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    const auto x = [&tab](const char *name) {
        auto *w = tab.findChild<QWidget *>(QLatin1String(name));
        return w->mapTo(&tab, QPoint(0, 0)).x();
    };
    QVERIFY(x("ruzt") > x("daySlash"));
    QVERIFY(x("daySlash") > x("maht"));
    QVERIFY(x("maht") > x("monthSlash"));
    QVERIFY(x("monthSlash") > x("salt"));
    QVERIFY(x("SerialID") > x("RadifID"));
    QVERIFY(x("RadifID") > x("serialSlash"));
    QVERIFY(x("serialSlash") > x("SeriID"));
    QVERIFY(x("lblStudentCode") > x("StudentCode"));

    const auto y = [&tab](const char *name) {
        return tab.findChild<QWidget *>(QLatin1String(name))->mapTo(&tab, QPoint(0, 0)).y();
    };
    QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("currentStateTitle"))->text(),
        QStringLiteral("وضعيت فعلي دانش آموز"));
    QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("addressTitle"))->text(),
        QStringLiteral("اطلاعات آدرس دانش آموز"));
    QVERIFY(y("Religion") < y("currentStateTitle") && y("currentStateTitle") < y("StudentType"));
    QVERIFY(y("StudentState") < y("addressTitle") && y("addressTitle") < y("Address"));
    QVERIFY(y("recordstubtn") < y("historypanel"));

    QStringList order;
    QWidget *w = tab.findChild<QWidget *>(QStringLiteral("StudentCode"));
    for (int i = 0; i < 29; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order.join(QLatin1Char(' ')),
        QStringLiteral(
            "StudentCode makestubtn FirstName LastName FatherName NationalCode IssuePlace idno BirthPlace"
            " SerialID RadifID SeriID ruzt maht salt schoolcode sex Nationality Religion NiroStudentCode"
            " StudentType StudentState Telephone Address recordstubtn Grade majorcode historibtn Button4"));

    const auto caption
        = [&tab](const char *name) { return tab.findChild<QAbstractButton *>(QLatin1String(name))->text(); };
    QCOMPARE(caption("makestubtn"), QStringLiteral("ايجاد رديف جديد براي دانش آموز"));
    QCOMPARE(caption("recordstubtn"), recordChanges);
    QCOMPARE(caption("historibtn"), recordChanges);
    QCOMPARE(caption("Button4"), QStringLiteral("لغو ثبت نام"));
    QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("majorname"))->text(), QStringLiteral("-----"));
    QCOMPARE(tab.findChild<QLabel *>(QStringLiteral("lblGrade"))->text(), QStringLiteral("پايه :"));
    QVERIFY(!tab.findChild<QWidget *>(QStringLiteral("makestubtn"))->isEnabled());
    QCOMPARE(tab.findChild<CodeComboWidget *>(QStringLiteral("Nationality"))->currentText(),
        QStringLiteral("ايران"));
}

void RegistrationTabTest::typingExistingCodeCharacterByCharacter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("kind 1") << 1 << QStringLiteral("1234567") << QStringLiteral("خیابان ولیعصر");
    QTest::newRow("kind 1, persian digits")
        << 1 << QStringLiteral("۱۲۳۴۵۶۷") << QStringLiteral("خیابان ولیعصر");
    QTest::newRow("kind 3") << 3 << QStringLiteral("1234567") << QStringLiteral("کوچه یاس");
    QTest::newRow("kind 5, arabic-indic digits")
        << 5 << QStringLiteral("١٢٣٤٥٦٧") << QStringLiteral("کوچه یاس");
}

void RegistrationTabTest::typingExistingCodeCharacterByCharacter()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, address);
    SchoolFixture school(kind);
    school.addStudent(1234567);
    TabDriver t(school.connection(), school.context());
    t.edit("FirstName")->setText(QStringLiteral("قبلی"));
    for (int i = 0; i < typed.size(); ++i) {
        typeText(t.edit("StudentCode"), typed.mid(i, 1));
        const bool complete = i == typed.size() - 1;
        QCOMPARE(t.tab.insertstu(), complete ? 1 : 0);
        QCOMPARE(t.button("makestubtn")->isEnabled(), !complete);
        QCOMPARE(t.button("recordstubtn")->text(), complete ? recordChanges : recordDetails);
        QCOMPARE(t.text("FirstName"), complete ? QStringLiteral("علی") : QStringLiteral("قبلی"));
        QVERIFY(t.button("recordstubtn")->isEnabled());
        QVERIFY(!t.button("historibtn")
                     ->testAttribute(Qt::WA_ForceDisabled)); // its own state; the panel may be off
    }
    QCOMPARE(t.text("LastName"), QStringLiteral("کریمی"));
    QCOMPARE(t.text("idno"), QStringLiteral("123"));
    QCOMPARE(t.text("schoolcode"), school.context().schCode);
    QCOMPARE(t.combo("sex")->currentText(), QStringLiteral("پسر"));
    QCOMPARE(t.text("Address"), address);
    QCOMPARE(t.text("NiroStudentCode"), isNiroKind(kind) ? QStringLiteral("555") : QString());
    QCOMPARE(MessageDialogs::messages(), QStringList());

    QTest::keyClick(t.edit("StudentCode"), Qt::Key_Backspace);
    QCOMPARE(t.tab.insertstu(), 0);
    QVERIFY(t.button("makestubtn")->isEnabled());
    QCOMPARE(t.text("FirstName"), QStringLiteral("علی"));
}

void RegistrationTabTest::notADigitIsNoStudentWithoutError()
{
    SchoolFixture school(1);
    school.addStudent(12);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("12"));
    QCOMPARE(t.tab.insertstu(), 1);
    typeText(t.edit("StudentCode"), QStringLiteral("a"));
    QCOMPARE(t.tab.insertstu(), 0);
    QVERIFY(t.button("makestubtn")->isEnabled());
    QCOMPARE(MessageDialogs::messages(), QStringList());
}

void RegistrationTabTest::notACodeIsAnErrorOnEveryButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("create row") << "makestubtn";
    QTest::newRow("save student") << "recordstubtn";
    QTest::newRow("save enrolment") << "historibtn";
    QTest::newRow("cancel enrolment") << "Button4";
}

void RegistrationTabTest::notACodeIsAnErrorOnEveryButton()
{
    QFETCH(QString, button);
    SchoolFixture school(1);
    school.addStudent(12);
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (12, 95, 1, 1102, 11)"));
    const QString students = QStringLiteral("select LastName, NationalCode from dbo.Students");
    const QString histories = QStringLiteral("select MajorCode, Grade from dbo.Histories");
    const QString studentsBefore = school.value(students);
    const QString historiesBefore = school.value(histories);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("12"));
    t.retype("LastName", QStringLiteral("نو"));
    t.retype("majorcode", QStringLiteral("20"));
    typeText(t.edit("StudentCode"), QStringLiteral("a"));
    QCOMPARE(t.tab.insertstu(), 0);

    t.click(button.toLatin1().constData());
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(MessageDialogs::lastMessage().contains(QStringLiteral("كد دانش آموزي")));
    QCOMPARE(school.value(students), studentsBefore);
    QCOMPARE(school.value(histories), historiesBefore);
    // The tab is not reset and the code stays open for correction.
    QCOMPARE(t.text("FirstName"), QStringLiteral("علی"));
    QCOMPARE(t.text("NationalCode"), QStringLiteral("0012345678"));
    QVERIFY(t.edit("StudentCode")->isEnabled());
    QVERIFY(t.button("recordstubtn")->isEnabled());
    QVERIFY(t.button("historibtn")->isEnabled());
}

void RegistrationTabTest::lookupEnablesSaveButtons_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("insertstu");
    QTest::newRow("existing student") << "5" << 1;
    QTest::newRow("no such student") << "6" << 0;
    QTest::newRow("not a code") << "x" << 0;
}

void RegistrationTabTest::lookupEnablesSaveButtons()
{
    QFETCH(QString, typed);
    QFETCH(int, insertstu);
    SchoolFixture school(1);
    school.addStudent(5);
    TabDriver t(school.connection(), school.context());
    t.button("recordstubtn")->setEnabled(false);
    t.button("historibtn")->setEnabled(false);
    typeText(t.edit("StudentCode"), typed);
    QCOMPARE(t.tab.insertstu(), insertstu);
    QVERIFY(t.button("recordstubtn")->isEnabled());
    QVERIFY(t.button("historibtn")->isEnabled());
    QCOMPARE(MessageDialogs::messages(), QStringList());
}

void RegistrationTabTest::changeHandlersEnableButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("history");
    for (const char *name : { "FirstName", "LastName", "FatherName", "NationalCode", "IssuePlace", "idno",
             "BirthPlace", "RadifID", "SerialID", "ruzt", "maht", "salt", "schoolcode", "NiroStudentCode",
             "Telephone", "Address", "sex", "Nationality", "Religion", "SeriID" })
        QTest::newRow(name) << name << true << false;
    QTest::newRow("StudentType") << "StudentType" << true << true;
    QTest::newRow("StudentState") << "StudentState" << true << true;
    QTest::newRow("Grade") << "Grade" << false << true;
    QTest::newRow("majorcode") << "majorcode" << false << true;
}

void RegistrationTabTest::changeHandlersEnableButtons()
{
    QFETCH(QString, name);
    QFETCH(bool, record);
    QFETCH(bool, history);
    SchoolFixture school(1);
    TabDriver t(school.connection(), school.context());
    t.button("recordstubtn")->setEnabled(false);
    t.button("historibtn")->setEnabled(false);
    const QByteArray objectName = name.toLatin1();
    if (CodeComboWidget *combo = t.combo(objectName.constData())) {
        // Chosen from code: no handler runs.
        combo->setCurrentIndex(1);
        QVERIFY(!t.button("recordstubtn")->isEnabled());
        QVERIFY(!t.button("historibtn")->isEnabled());
        t.choose(objectName.constData(), 0);
    } else {
        typeText(t.edit(objectName.constData()), QStringLiteral("1"));
    }
    QCOMPARE(t.button("recordstubtn")->isEnabled(), record);
    QCOMPARE(t.button("historibtn")->isEnabled(), history);
}

void RegistrationTabTest::storedCodesChooseFirstEntryOrNone_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    QTest::newRow("nationality 6 matches nothing") << 1 << "Nationality" << 6 << "Nationality" << -1;
    QTest::newRow("nationality 7 is the last entry") << 3 << "Nationality" << 7 << "Nationality" << 6;
    QTest::newRow("state 6 in kind 3 is dropped out") << 3 << "StudentState" << 6 << "StudentState" << 4;
    QTest::newRow("state 6 in kind 1 matches nothing") << 1 << "StudentState" << 6 << "StudentState" << -1;
    QTest::newRow("type 0 in kind 5 is regular") << 5 << "StudentType" << 0 << "StudentType" << 0;
    QTest::newRow("type 0 in kind 1 matches nothing") << 1 << "StudentType" << 0 << "StudentType" << -1;
    QTest::newRow("series 43 is the second duplicate") << 1 << "SeriID" << 43 << "SeriID" << 42;
    QTest::newRow("religion 9 matches nothing") << 5 << "Religion" << 9 << "Religion" << -1;
}

void RegistrationTabTest::storedCodesChooseFirstEntryOrNone()
{
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(int, stored);
    QFETCH(QString, combo);
    QFETCH(int, index);
    SchoolFixture school(kind);
    school.addStudent(5);
    const QString table = column == QLatin1String("SeriID") && !isNiroKind(kind)
        ? QStringLiteral("StudentInfos")
        : QStringLiteral("Students");
    school.exec(QStringLiteral("update dbo.%1 set %2 = %3").arg(table, column).arg(stored));
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.combo(combo.toLatin1().constData())->currentIndex(), index);
    if (index < 0)
        QCOMPARE(t.combo(combo.toLatin1().constData())->currentText(), QString());
}

void RegistrationTabTest::birthDateAndNullColumns()
{
    SchoolFixture school(1);
    school.addStudent(5);
    school.exec(
        QStringLiteral("update dbo.Students set BirthDate = 50917, FatherName = null, Telephone = null"));
    TabDriver t(school.connection(), school.context());
    t.edit("FatherName")->setText(QStringLiteral("old"));
    t.edit("Telephone")->setText(QStringLiteral("old"));
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.text("salt"), QStringLiteral("05"));
    QCOMPARE(t.text("maht"), QStringLiteral("09"));
    QCOMPARE(t.text("ruzt"), QStringLiteral("17"));
    QCOMPARE(t.text("FatherName"), QString());
    QCOMPARE(t.text("Telephone"), QString());
}

void RegistrationTabTest::storedTextLongerThanTheBoxShownWhole()
{
    SchoolFixture school(1);
    school.addStudent(5);
    school.addStudent(7);
    school.exec(QStringLiteral(
        "update dbo.Students set NationalCode = '001234567890', SerialID = '1234567', RadifID = '123'"
        " where StudentCode = 5"));
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (5, 95, 1, 1234567, 11)"));
    const QString stored
        = QStringLiteral("select NationalCode, SerialID, RadifID from dbo.Students where StudentCode = 5");
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.text("NationalCode"), QStringLiteral("001234567890"));
    QCOMPARE(t.text("SerialID"), QStringLiteral("1234567"));
    QCOMPARE(t.text("RadifID"), QStringLiteral("123"));
    QCOMPARE(t.text("majorcode"), QStringLiteral("1234567"));
    t.retype("FirstName", QStringLiteral("نو"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });
    QCOMPARE(school.value(stored), QStringLiteral("001234567890|1234567|123"));

    // The next student's texts fit: typing is limited again.
    t.typeCode(QStringLiteral("7"));
    QCOMPARE(t.text("SerialID"), QStringLiteral("345678"));
    QCOMPARE(t.edit("NationalCode")->maxLength(), 11);
    QCOMPARE(t.edit("SerialID")->maxLength(), 6);
    QCOMPARE(t.edit("RadifID")->maxLength(), 2);

    // A new row offers the whole student code as the national code.
    t.typeCode(QStringLiteral("123456789012"));
    t.click("makestubtn");
    QCOMPARE(t.text("NationalCode"), QStringLiteral("123456789012"));
}

void RegistrationTabTest::missingStudentInfosEmptiesAddress_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("kind 3") << 3;
    QTest::newRow("kind 5") << 5;
}

void RegistrationTabTest::missingStudentInfosEmptiesAddress()
{
    QFETCH(int, kind);
    SchoolFixture school(kind);
    school.addStudent(5);
    school.addStudent(6);
    school.exec(QStringLiteral("delete from dbo.StudentInfos where StudentCode = 6"));
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.text("Address"), QStringLiteral("کوچه یاس"));
    t.typeCode(QStringLiteral("6"));
    for (const char *name : { "Telephone", "Address", "SerialID", "RadifID" })
        QCOMPARE(t.text(name), QString());
    QCOMPARE(t.combo("SeriID")->currentIndex(), -1);
    QCOMPARE(t.text("FirstName"), QStringLiteral("علی"));
}

void RegistrationTabTest::newStudentCreatedThenSaved_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("initial");
    QTest::newRow("kind 1") << 1
                            << QStringLiteral(
                                   "select IsTransfered, PostCode, EntranceTimeYear from dbo.Students");
    QTest::newRow("kind 3") << 3
                            << QStringLiteral(
                                   "select LastTimeDore, LastMajorCode, LastTimeYear from dbo.Students");
    QTest::newRow("kind 5") << 5
                            << QStringLiteral(
                                   "select LastTimeDore, LastGrade, LastTimeYear from dbo.Students");
}

void RegistrationTabTest::newStudentCreatedThenSaved()
{
    QFETCH(int, kind);
    QFETCH(QString, initial);
    SchoolFixture school(kind);
    TabDriver t(school.connection(), school.context());
    t.edit("FirstName")->setText(QStringLiteral("قبلی"));
    t.typeCode(QStringLiteral("۹۰۰"));
    QVERIFY(t.button("makestubtn")->isEnabled());
    t.click("makestubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList());
    QCOMPARE(school.value(QStringLiteral("select StudentCode from dbo.Students")), QStringLiteral("900"));
    QCOMPARE(t.text("NationalCode"), QStringLiteral("۹۰۰"));
    QCOMPARE(t.text("FirstName"), QString());
    QCOMPARE(t.text("schoolcode"), school.context().schCode);
    QCOMPARE(t.combo("sex")->currentText(), QStringLiteral("پسر"));
    QCOMPARE(t.combo("SeriID")->currentText(), QStringLiteral("الف"));
    QCOMPARE(t.combo("StudentType")->currentText(), QStringLiteral("عادي"));
    QCOMPARE(t.combo("StudentState")->code(), 1);
    QVERIFY(!t.edit("StudentCode")->isEnabled());
    QCOMPARE(t.button("recordstubtn")->text(), recordDetails);
    QVERIFY(t.button("makestubtn")->isEnabled());

    // A second click finds the row there: refused, nothing written, the
    // registration goes on.
    t.click("makestubtn");
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(MessageDialogs::lastMessage().contains(QStringLiteral("اكنون ثبت شده است")));
    QVERIFY(!t.edit("StudentCode")->isEnabled());
    MessageDialogs::clearMessages();

    for (const char *name : { "FirstName", "LastName", "FatherName", "idno", "BirthPlace", "IssuePlace",
             "Telephone", "Address", "SerialID" })
        typeText(t.edit(name), QStringLiteral("۱ب"));
    typeText(t.edit("RadifID"), QStringLiteral("12"));
    typeText(t.edit("ruzt"), QStringLiteral("9"));
    typeText(t.edit("maht"), QStringLiteral("11"));
    typeText(t.edit("salt"), QStringLiteral("88"));
    t.choose("Religion", 1);
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });
    QVERIFY(t.edit("StudentCode")->isEnabled());
    QVERIFY(!t.button("recordstubtn")->isEnabled());
    QCOMPARE(school.value(QStringLiteral("select FirstName, NationalCode, BirthDate ,"
                                         " Religion, FamilyState from dbo.Students")),
        QStringLiteral("۱ب|900|881109|2|0"));
    QCOMPARE(school.value(initial, QString()), QStringLiteral("1095"));

    // Saving leaves the tab in registration mode. A row changed elsewhere
    // since is not written over: the save is refused and the student shown as
    // the database has it.
    QCOMPARE(t.tab.insertstu(), 0);
    QCOMPARE(t.button("recordstubtn")->text(), recordDetails);
    school.exec(QStringLiteral("update dbo.Students set FamilyState = 7, FirstName = 'دیگر'"));
    MessageDialogs::clearMessages();
    typeText(t.edit("FirstName"), QStringLiteral("ی"));
    t.click("recordstubtn");
    QCOMPARE(school.value(QStringLiteral("select FirstName, FamilyState from dbo.Students")),
        QStringLiteral("دیگر|7"));
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(MessageDialogs::lastMessage().contains(QStringLiteral("تغيير كرده است")));
    QCOMPARE(t.text("FirstName"), QStringLiteral("دیگر"));
    QCOMPARE(t.tab.insertstu(), 1);
}

void RegistrationTabTest::makestubtnResetsTheTab()
{
    SchoolFixture school(1);
    school.addStudent(5);
    school.exec(
        QStringLiteral("update dbo.Students set Sex = 2, Nationality = 2, Religion = 3, StudentType = 3,"
                       " StudentState = 5, SchoolCode = 999"));
    school.exec(QStringLiteral("insert into dbo.Majors (MajorCode, Name) values (1102, 'رياضي فيزيك')"));
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (5, 95, 1, 1102, 11)"));
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.typeCode(QStringLiteral("60"));
    QCOMPARE(t.text("Address"), QStringLiteral("خیابان ولیعصر"));
    t.click("makestubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList());

    QCOMPARE(t.text("NationalCode"), QStringLiteral("60"));
    for (const char *name : { "FirstName", "LastName", "FatherName", "idno", "BirthPlace", "IssuePlace",
             "ruzt", "maht", "salt", "Telephone", "SerialID", "RadifID", "Address", "NiroStudentCode" })
        QVERIFY2(t.text(name).isEmpty(), name);
    QCOMPARE(t.text("schoolcode"), QStringLiteral("12345"));
    for (const char *name : { "sex", "Nationality", "Religion", "StudentState", "SeriID", "StudentType" })
        QVERIFY2(t.combo(name)->currentIndex() == 0, name);
    QCOMPARE(t.button("recordstubtn")->text(), recordDetails);
    QVERIFY(!t.edit("StudentCode")->isEnabled());
    QCOMPARE(t.tab.insertstu(), 0);
    QVERIFY(t.button("makestubtn")->isEnabled());
    // The enrolment panel is left as it was.
    QCOMPARE(t.combo("Grade")->currentText(), QStringLiteral("يازدهم"));
    QCOMPARE(t.text("majorcode"), QStringLiteral("1102"));
    QCOMPARE(t.tab.findChild<QLabel *>(QStringLiteral("majorname"))->text(), QStringLiteral("رياضي فيزيك"));

    // A save whose checks fail names the first empty box and keeps the code
    // closed.
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { QStringLiteral("«نام» خالي است؛ مشخصات ثبت نشد.") });
    QVERIFY(!t.edit("StudentCode")->isEnabled());
}

void RegistrationTabTest::saveWithoutCreatingShowsError()
{
    SchoolFixture school(3);
    school.addStudent(5);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.typeCode(QStringLiteral("6"));
    QCOMPARE(t.tab.insertstu(), 0);
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(),
        QStringList {
            QStringLiteral("دانش آموزي با كد «6» نيست؛ ابتدا «ايجاد رديف جديد براي دانش آموز» را بزنيد.") });
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("1"));
    QVERIFY(t.button("recordstubtn")->isEnabled());
}

void RegistrationTabTest::editSaveStoresAsTyped()
{
    SchoolFixture school(1);
    school.addStudent(5);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.retype("salt", QStringLiteral("80"));
    t.retype("maht", QStringLiteral("5"));
    t.retype("ruzt", QStringLiteral("15"));
    t.retype("LastName", QStringLiteral(" کریمی  "));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });
    QCOMPARE(school.value(QStringLiteral("select BirthDate, LastName, FamilyState ,"
                                         " EntranceTimeYear, HashCode from dbo.Students")),
        QStringLiteral("800515| کریمی  |3|95|0"));
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.text("salt") + QLatin1Char('/') + t.text("maht") + QLatin1Char('/') + t.text("ruzt"),
        QStringLiteral("80/05/15"));
}

// A required box left empty (blanks count as empty) is named, and nothing is
// saved.
void RegistrationTabTest::emptyRequiredBoxIsNamed()
{
    SchoolFixture school(1);
    school.addStudent(5);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.retype("Address", QStringLiteral("   "));
    t.retype("FirstName", QStringLiteral("نو"));
    t.click("recordstubtn");
    const QString addressEmpty = QStringLiteral("«آدرس» خالي است؛ مشخصات ثبت نشد.");
    QCOMPARE(MessageDialogs::messages(), QStringList { addressEmpty });
    QVERIFY(t.button("recordstubtn")->isEnabled());
    // The boxes are checked before the code: a code that is no number is no
    // error while a box is empty.
    typeText(t.edit("StudentCode"), QStringLiteral("x"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList({ addressEmpty, addressEmpty }));
    QCOMPARE(school.value(QStringLiteral("select FirstName from dbo.Students")), QStringLiteral("علی"));
}

void RegistrationTabTest::failingSaveLeavesBothTables_data()
{
    test::addSchoolProviderRows();
}

void RegistrationTabTest::failingSaveLeavesBothTables()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    school.addStudent(5);
    school.failOnUpdate(QStringLiteral("StudentInfos"));
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.retype("FirstName", QStringLiteral("نو"));
    t.retype("Address", QStringLiteral("نشانی نو"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(MessageDialogs::lastMessage().contains(QStringLiteral("boom")));
    QVERIFY(t.button("recordstubtn")->isEnabled());
    QCOMPARE(school.value(QStringLiteral("select FirstName from dbo.Students")), QStringLiteral("علی"));
    QCOMPARE(
        school.value(QStringLiteral("select Address from dbo.StudentInfos")), QStringLiteral("کوچه یاس"));
}

void RegistrationTabTest::enrolmentPanel()
{
    SchoolFixture school(1);
    school.addStudent(5);
    school.addStudent(6);
    school.exec(
        QStringLiteral("insert into dbo.Majors (MajorCode, Name) values (1102, 'رياضي فيزيك'), (20, 'پيش')"));
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (5, 95, 1, 1102, 11)"));
    TabDriver t(school.connection(), school.context());
    QVERIFY(t.tab.findChild<QWidget *>(QStringLiteral("historypanel"))->isEnabled());
    t.typeCode(QStringLiteral("5"));
    QCOMPARE(t.combo("Grade")->currentText(), QStringLiteral("يازدهم"));
    QCOMPARE(t.text("majorcode"), QStringLiteral("1102"));
    QLabel *majorname = t.tab.findChild<QLabel *>(QStringLiteral("majorname"));
    QCOMPARE(majorname->text(), QStringLiteral("رياضي فيزيك"));

    // No enrolment row: grade and major stay as they were shown.
    t.typeCode(QStringLiteral("6"));
    QCOMPARE(t.text("majorcode"), QStringLiteral("1102"));
    t.retype("majorcode", QStringLiteral("2"));
    QCOMPARE(majorname->text(), QString());
    typeText(t.edit("majorcode"), QStringLiteral("0"));
    QCOMPARE(majorname->text(), QStringLiteral("پيش"));
    t.click("historibtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });
    QVERIFY(!t.button("historibtn")->isEnabled());
    QCOMPARE(school.value(QStringLiteral("select MajorCode, Grade, SchoolCode, Type"
                                         " from dbo.Histories where StudentCode = 6")),
        QStringLiteral("20|11|12345|1"));
    t.choose("Grade", 7);
    QVERIFY(t.button("historibtn")->isEnabled());

    t.click("Button4");
    QCOMPARE(MessageDialogs::lastMessage(), QStringLiteral("ثبت نام دانش آموز موردنظر لغو گرديد"));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("1"));
    t.click("Button4");
    QCOMPARE(MessageDialogs::messages().size(), 3);
}

void RegistrationTabTest::listsFollowSchoolKind()
{
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 30;
    generateDemo(options);
    MainWindow window;
    window.show();
    auto *tab = window.tabSheet(0)->findChild<RegistrationTab *>();
    QVERIFY(tab);
    auto *type = tab->findChild<CodeComboWidget *>(QStringLiteral("StudentType"));
    auto *state = tab->findChild<CodeComboWidget *>(QStringLiteral("StudentState"));
    auto *code = tab->findChild<QLineEdit *>(QStringLiteral("StudentCode"));
    const auto firstCode = [&window] {
        auto q = window.connection()->prepare(QStringLiteral("select min(StudentCode) from dbo.Students"));
        return q->next() ? q->text(0) : QString();
    };

    window.connectTo(SchoolConnection::openFile(m_demo.filePath(QStringLiteral("Rahnamaee10002.sqlite"))));
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->itemData(0).toInt(), 0);
    QCOMPARE(state->count(), 7);
    QVERIFY(!tab->findChild<QWidget *>(QStringLiteral("NiroStudentCode"))->isEnabled());
    QVERIFY(!tab->findChild<QWidget *>(QStringLiteral("historypanel"))->isEnabled());
    typeText(code, firstCode());
    QCOMPARE(tab->insertstu(), 1);
    QVERIFY(state->currentIndex() >= 0);

    window.connectTo(SchoolConnection::openFile(m_demo.filePath(QStringLiteral("Niro12345.sqlite"))));
    QCOMPARE(type->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(type->itemData(i).toInt(), i + 1);
    QCOMPARE(type->currentIndex(), -1);
    QCOMPARE(state->count(), 11);
    QVERIFY(tab->findChild<QWidget *>(QStringLiteral("NiroStudentCode"))->isEnabled());
    QVERIFY(tab->findChild<QWidget *>(QStringLiteral("historypanel"))->isEnabled());

    // The tab works on the database the window has open now.
    code->clear();
    typeText(code, firstCode());
    QCOMPARE(tab->insertstu(), 1);
    QCOMPARE(tab->findChild<QLineEdit *>(QStringLiteral("schoolcode"))->text(), QStringLiteral("12345"));
    QCOMPARE(MessageDialogs::messages(), QStringList());
}

void RegistrationTabTest::persianNamesRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    test::addRowsPerProvider("kind 1: address in Students", 1);
    test::addRowsPerProvider("kind 3: address in StudentInfos", 3);
}

// Persian letters that have Arabic look-alikes or no 8-bit code, and a
// zero-width non-joiner, typed into the tab, stored and shown again
// unchanged.
void RegistrationTabTest::persianNamesRoundTrip()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    SchoolFixture school(kind, provider);
    school.addStudent(5);
    const QString first = QStringLiteral("پیمان‌ژیلا");
    const QString last = QStringLiteral("گرگانی‌چکاوک");
    const QString father = QStringLiteral("کیومرث");
    const QString address = QStringLiteral("چهارراه گلها، کوچهٔ ژاله، پلاک ۱۲");
    {
        TabDriver t(school.connection(), school.context());
        t.typeCode(QStringLiteral("5"));
        t.retype("FirstName", first);
        t.retype("LastName", last);
        t.retype("FatherName", father);
        t.retype("Address", address);
        t.click("recordstubtn");
        QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });
    }
    const QString addressTable
        = isNiroKind(kind) ? QStringLiteral("Students") : QStringLiteral("StudentInfos");
    QCOMPARE(school.value(QStringLiteral("select FirstName, LastName, FatherName from dbo.Students")),
        QStringList({ first, last, father }).join(QLatin1Char('|')));
    QCOMPARE(school.value(QStringLiteral("select Address from dbo.") + addressTable), address);
    // The database compares them as the same letters: a lookup by name finds the row.
    auto byName = school.connection().prepare(
        QStringLiteral("select StudentCode from dbo.Students where FirstName = ? and LastName = ?"));
    byName->bindAll(first, last);
    QVERIFY(byName->next());
    QCOMPARE(byName->int64(0), 5);

    TabDriver again(school.connection(), school.context());
    again.typeCode(QStringLiteral("5"));
    QCOMPARE(again.text("FirstName").toUtf8(), first.toUtf8());
    QCOMPARE(again.text("LastName").toUtf8(), last.toUtf8());
    QCOMPARE(again.text("FatherName").toUtf8(), father.toUtf8());
    QCOMPARE(again.text("Address").toUtf8(), address.toUtf8());
}

// A connection the server ends between two statements: the save shows an
// error, writes nothing, and the tab stays usable.
void RegistrationTabTest::droppedConnectionIsAnError()
{
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL names no SQL Server");
    SchoolFixture school(1, QStringLiteral("mssql"));
    school.addStudent(5);
    TabDriver t(school.connection(), school.context());
    t.typeCode(QStringLiteral("5"));
    t.retype("FirstName", QStringLiteral("نو"));
    const QString session = school.value(QStringLiteral("select @@spid"));
    test::openTestServer()->execute(QStringLiteral("KILL ") + QString::number(session.toInt()));

    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY(t.tab.isEnabled());
    QVERIFY(t.button("recordstubtn")->isEnabled());
    auto check = test::openTestServer(school.database().serverName());
    auto q = check->prepare(QStringLiteral("select FirstName from dbo.Students where StudentCode = 5"));
    QVERIFY(q->next());
    QCOMPARE(q->text(0), QStringLiteral("علی"));
}

SABT_TEST(RegistrationTabTest)
#include "tst_registrationtab.moc"
