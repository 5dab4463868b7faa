/*
 * Drives the corrections tab as a user would, with keys and mouse clicks on a school database, and
 * checks labels, messages and the rows left in the tables. TabDriver finds controls by object name
 * and shows the tab over a SchoolFixture, which must exist first because the tab asks it for the
 * connection. Typing a code or pressing an enter button looks up the student's name, which the
 * merge button then checks before it acts. init() and cleanup() switch the shared test settings on
 * and off around each run. The last test uses the national codes group without the tab.
 */
#include "support/SchoolFixture.h"
#include "support/TestRegistry.h"

#include "corrections/CorrectionsTab.h"
#include "corrections/NationalCodesGroup.h"
#include "db/Error.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Shown by the name labels of the three groups until the first lookup.
const QString initialName = QStringLiteral("نام و نام خانوادگي دانشآموز مربوطه");
// The answer to a press of the merge button when the name looked up last does not belong to the
// code in the box.
const QString codeChanged = QStringLiteral(
    "كد اوليه تغيير كرده و با مشخصات مطابق نيست لطفا كد صحيح را وارد كرده و كليد ورود را كليك كنيد.");

// Types text key by key, Persian digits included.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as its own key event with the text attached, since Persian digits have
    // no key code to send. The box therefore changes once per character, which the test of the
    // name lookup at each keystroke depends on.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The corrections tab on a school database, as the main window shows it.
class TabDriver {
public:
    // The lambda keeps a reference to the fixture, so the fixture must outlive the driver; the
    // tests ensure this by declaring it first. The context is set before the tab is shown.
    explicit TabDriver(SchoolFixture &school)
        : tab([&school] { return &school.connection(); })
    {
        tab.setContext(school.context());
        tab.show();
    }
    template <typename T> T *control(const char *name)
    {
        T *found = tab.findChild<T *>(QLatin1String(name));
        // qFatal ends the whole test program, so a renamed control shows up by its name instead of
        // as a null pointer in a later call.
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QLineEdit *edit(const char *name) { return control<QLineEdit>(name); }
    QString label(const char *name) { return control<QLabel>(name)->text(); }
    // Replaces the content of a box by key events alone, so the tab reacts as it does to a user.
    // Clearing matters because a box may start with text, such as the zeros in hazfstuedt2. With
    // an empty text the box is just left empty.
    void type(const char *name, const QString &text)
    {
        QLineEdit *box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, text);
    }
    // The click is delivered before this returns, so the tests can check messages and tables on
    // the next line.
    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    CorrectionsTab tab;
};

// The national code is just the student code as text, which is enough for tests that do not
// convert codes.
void addNamedStudent(SchoolFixture &school, std::int64_t code, const QString &first, const QString &last)
{
    auto s = school.connection().prepare(QStringLiteral(
        "insert into dbo.Students (StudentCode, FirstName, LastName, NationalCode) values (?, ?, ?, ?)"));
    s->bindAll(code, first, last, QString::number(code));
    s->exec();
}

// The remaining columns are left to the table's defaults; year and period tell the rows of one
// student apart in these tests.
void addHistory(SchoolFixture &school, std::int64_t code, int year, int period, int major)
{
    auto s = school.connection().prepare(QStringLiteral(
        "insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode) values (?, ?, ?, ?)"));
    s->bindAll(code, year, period, major);
    s->exec();
}

} // namespace

class CorrectionsTabTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void tabOrder();
    void periodButtonsFormOneGroup();
    void nameFollowsEveryKeystroke();
    void mergeThroughTheTab_data();
    void mergeThroughTheTab();
    void lookupInAnotherGroupFailsTheNameCheck();
    void mergeWithAnEmptyCodeSaysSo_data();
    void mergeWithAnEmptyCodeSaysSo();
    void niroRemovalNothingChecked();
    void periodRemovalOfTheChosenPeriod_data();
    void periodRemovalOfTheChosenPeriod();
    void failingRemovalChangesNothing_data();
    void failingRemovalChangesNothing();
    void nationalCodesWithProgressAndCancel_data();
    void nationalCodesWithProgressAndCancel();
};

// Qt Test calls this before each test function and each of its data rows. The test mode for paths
// keeps settings and files away from the user's own, and the one for dialogs lets tests read the
// messages through MessageDialogs::messages().
void CorrectionsTabTest::init()
{
    QStandardPaths::setTestModeEnabled(true);
    MessageDialogs::setTestMode(true);
}

void CorrectionsTabTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    // Both settings are static and would reach into the next test. This also runs after a failed
    // test, so a cancel count set by one row cannot cancel the next one.
    ProgressDialog::setCancelAfter(-1);
}

// The captions, hints and initial texts the users know the tab by.
void CorrectionsTabTest::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("code correction") << "RzGroupBox2" << QStringLiteral("اصلاح كد دانش آموزي");
    QTest::newRow("correction hint") << "Label31"
                                     << QStringLiteral(
                                            "جهت اصلاح موارد دو کد بودن دانش آموز و یا تغییر کد دانش "
                                            "آموز از این قسمت استفاده نمایید.");
    QTest::newRow("incorrect code") << "Label26" << QStringLiteral("کد ناصحیح");
    QTest::newRow("correct code") << "Label30" << QStringLiteral("کد صحیح");
    QTest::newRow("correction name") << "Label11" << initialName;
    QTest::newRow("correct button") << "Button10" << QStringLiteral("اصلاح");
    QTest::newRow("complete removal") << "RzGroupBox3" << QStringLiteral("حذف كامل دانش آموز");
    QTest::newRow("removal prompt")
        << "Label35"
        << QStringLiteral("کد دانش آموزی كه بايد حذف شود را در كادر زیر وارد كنيد و كليد ورود را كليك كنيد:");
    QTest::newRow("removal enter") << "Button9" << QStringLiteral("ورود");
    QTest::newRow("removal name") << "Label34" << initialName;
    QTest::newRow("periods panel") << "hazfpanel"
                                   << QStringLiteral(
                                          "در متوسطه دوم مشخص کنید کدام یک از دوره ها باید حذف شود");
    QTest::newRow("pre-university") << "fpr" << QStringLiteral("فقط اطلاعات پیش دانشگاهي");
    QTest::newRow("secondary") << "fmr" << QStringLiteral("فقط اطلاعات متوسطه");
    QTest::newRow("personal") << "eachstu" << QStringLiteral("حذف اطلاعات شخصی دانش آموز");
    QTest::newRow("remove") << "Button2" << QStringLiteral("حذف");
    QTest::newRow("period removal") << "RzGroupBox4" << QStringLiteral("حذف دوره اي خاص از سابقه دانش آموز");
    QTest::newRow("year") << "Label36" << QStringLiteral("سال مورد نظر :");
    QTest::newRow("day school") << "lbl8" << QStringLiteral("  روزانه      : ");
    QTest::newRow("adults") << "lbl9" << QStringLiteral("بزرگسالان :");
    // The numbers in the row tags from here on are the period numbers in Histories: rbB2 is period
    // 5, which periodRemovalOfTheChosenPeriod removes from TimeDore.
    QTest::newRow("period 1") << "rbRBzs" << QStringLiteral("ضمن سال");
    QTest::newRow("period 2") << "rbRBt" << QStringLiteral("تابستان");
    QTest::newRow("period 3") << "rbRBd" << QStringLiteral("ديماه");
    QTest::newRow("period 4") << "rbB1" << QStringLiteral("دوره اول بزرگسال");
    QTest::newRow("period 5") << "rbB2" << QStringLiteral("دوره دوم بزرگسال");
    QTest::newRow("period 6") << "rbB3" << QStringLiteral("دوره تابستان بزرگسال");
    // This box does not start empty, so a test has to clear it before typing, as TabDriver::type()
    // does.
    QTest::newRow("period code") << "hazfstuedt2" << QStringLiteral("000000000");
    QTest::newRow("period enter") << "Button5" << QStringLiteral("ورود");
    QTest::newRow("period name") << "Label33" << initialName;
    QTest::newRow("period remove") << "Button3" << QStringLiteral("حذف");
}

void CorrectionsTabTest::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    SchoolFixture school(1);
    TabDriver t(school);
    // Searched as a plain QWidget because the rows name controls of several types; the casts below
    // then choose where the text comes from.
    QWidget *control = t.tab.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QString shown;
    if (auto *group = qobject_cast<QGroupBox *>(control))
        shown = group->title();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    // A control of a type not handled above leaves the text empty and fails here, as every row
    // expects some text.
    QCOMPARE(shown, text);
}

void CorrectionsTabTest::tabOrder()
{
    SchoolFixture school(1);
    TabDriver t(school);
    QCOMPARE(t.control<QPushButton>("Button2")->toolTip(),
        QStringLiteral("در صورت مطابقت مشخصات با كد وارد شده کلید حذف را كليك كنيد."));
    QCOMPARE(t.control<QPushButton>("Button3")->toolTip(), t.control<QPushButton>("Button2")->toolTip());
    // The initial year matters to periodRemovalOfTheChosenPeriod, which has a row in year 91 that
    // must survive.
    QCOMPARE(t.control<QSpinBox>("RzSpinEdit1")->value(), 91);
    QCOMPARE(t.control<QSpinBox>("RzSpinEdit1")->minimum(), 0);
    QCOMPARE(t.control<QSpinBox>("RzSpinEdit1")->maximum(), 200);
    // Follows the Tab key through the named controls and gives an empty text if the order holds,
    // or else says which control came instead. For the first name there is nothing to compare. The
    // order between two separate lists is not checked.
    const auto chain = [&t](std::initializer_list<const char *> names) -> QByteArray {
        QWidget *previous = nullptr;
        for (const char *name : names) {
            QWidget *w = t.control<QWidget>(name);
            QWidget *next = previous ? previous->nextInFocusChain() : nullptr;
            // Labels and frames are in the focus chain too but do not take Tab, so they are passed
            // over. Hidden or disabled controls are not passed over.
            while (next && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            if (previous && next != w)
                return QByteArray("after ") + previous->objectName().toLatin1() + " comes "
                    + next->objectName().toLatin1() + ", not " + name;
            previous = w;
        }
        return QByteArray();
    };
    QCOMPARE(chain({ "incorrectedt", "correctedt", "Button10" }), QByteArray());
    QCOMPARE(chain({ "hazfstuedt", "Button9", "fpr", "fmr", "eachstu", "Button2" }), QByteArray());
    QCOMPARE(
        chain({ "rbRBzs", "rbRBt", "rbRBd", "rbB1", "rbB2", "rbB3", "hazfstuedt2", "Button5", "Button3" }),
        QByteArray());
}

void CorrectionsTabTest::periodButtonsFormOneGroup()
{
    SchoolFixture school(1);
    TabDriver t(school);
    // The day school period rbRBzs is chosen at the start, and choosing the adult period rbB2 must
    // clear it although the two stand in different rows. If they were separate groups, two periods
    // could be checked at once.
    QVERIFY(t.control<QRadioButton>("rbRBzs")->isChecked());
    QTest::mouseClick(t.control<QRadioButton>("rbB2"), Qt::LeftButton);
    QVERIFY(t.control<QRadioButton>("rbB2")->isChecked());
    QVERIFY(!t.control<QRadioButton>("rbRBzs")->isChecked());
}

// The name follows the incorrect code at every keystroke; a text that is no
// code is refused with an error and the label keeps what it showed.
void CorrectionsTabTest::nameFollowsEveryKeystroke()
{
    SchoolFixture school(1);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    TabDriver t(school);
    typeText(t.edit("incorrectedt"), QStringLiteral("1"));
    // No student has code 1, so the name goes blank and no message appears: half a code is normal
    // while typing.
    QCOMPARE(t.label("Label11"), QString());
    // The box now holds a Latin 1 and a Persian 2, which together read as code 12.
    typeText(t.edit("incorrectedt"), QStringLiteral("۲"));
    QCOMPARE(t.label("Label11"), QStringLiteral("سارا  پاکزاد"));
    QCOMPARE(t.tab.stdcod(), QStringLiteral("سارا  پاکزاد"));
    QVERIFY(MessageDialogs::messages().isEmpty());
    // The text now ends in x and is no code, so one message comes. The name of the last valid code
    // stays in the label and in stdcod().
    typeText(t.edit("incorrectedt"), QStringLiteral("x"));
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QCOMPARE(t.label("Label11"), QStringLiteral("سارا  پاکزاد"));
    QCOMPARE(t.tab.stdcod(), QStringLiteral("سارا  پاکزاد"));
}

void CorrectionsTabTest::mergeThroughTheTab_data()
{
    test::addSchoolProviderRows();
}

// The merge after the name check; a second press finds the student gone and
// shows the mismatch.
void CorrectionsTabTest::mergeThroughTheTab()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    // Year 95 exists under both codes, so that row of 12 is deleted, while year 94 moves. Students
    // has no row for 34, so there the row of 12 moves and takes the new code.
    addHistory(school, 12, 95, 1, 1102);
    addHistory(school, 12, 94, 1, 1102);
    addHistory(school, 34, 95, 1, 1102);
    TabDriver t(school);
    // Must be connected before the click, as a spy only counts signals sent after it was created.
    QSignalSpy status(&t.tab, &CorrectionsTab::statusMessage);
    t.type("incorrectedt", QStringLiteral("12"));
    t.type("correctedt", QStringLiteral(" ۳۴ "));
    t.click("Button10");
    QCOMPARE(MessageDialogs::messages(), QStringList { QStringLiteral("كد اصلاح شد") });
    // The second argument puts a comma between the columns in place of the default separator.
    QCOMPARE(school.value(QStringLiteral("select StudentCode, Timeyear from dbo.Histories order by Timeyear"),
                 QStringLiteral(",")),
        QStringLiteral("34,94;34,95"));
    QCOMPARE(school.value(QStringLiteral("select StudentCode from dbo.Students")), QStringLiteral("34"));
    QCOMPARE(status.size(), 1);

    // The boxes still hold 12 and 34, so the second press repeats the same merge; clearing the
    // list first leaves only its own message to compare.
    MessageDialogs::clearMessages();
    t.click("Button10");
    QCOMPARE(MessageDialogs::messages(), QStringList { codeChanged });
}

// stdcod is shared: a lookup in the removal group makes the correction's
// name check fail.
void CorrectionsTabTest::lookupInAnotherGroupFailsTheNameCheck()
{
    SchoolFixture school(1);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    addNamedStudent(school, 56, QStringLiteral("مهسا"), QStringLiteral("ژیان"));
    TabDriver t(school);
    t.type("incorrectedt", QStringLiteral("12"));
    t.type("correctedt", QStringLiteral("34"));
    // The order matters: this lookup comes after the one for 12 and so replaces the shared name.
    t.type("hazfstuedt", QStringLiteral("56"));
    t.click("Button9");
    QCOMPARE(t.label("Label34"), QStringLiteral("مهسا  ژیان"));
    // The label still shows the student of code 12, so the refusal below comes from the shared
    // name and not from what the label reads.
    QCOMPARE(t.label("Label11"), QStringLiteral("سارا  پاکزاد"));
    t.click("Button10");
    QCOMPARE(MessageDialogs::messages(), QStringList { codeChanged });
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students where StudentCode = 12")),
        QStringLiteral("1"));
}

void CorrectionsTabTest::mergeWithAnEmptyCodeSaysSo_data()
{
    QTest::addColumn<QString>("incorrect");
    QTest::addColumn<QString>("correct");
    QTest::newRow("no correct code") << QStringLiteral("12") << QString();
    // Blanks alone must count as an empty box, not as a text that is no code.
    QTest::newRow("blanks for the incorrect code") << QStringLiteral("  ") << QStringLiteral("34");
}

// The merge button with a code box empty asks for both codes and changes
// nothing.
void CorrectionsTabTest::mergeWithAnEmptyCodeSaysSo()
{
    QFETCH(QString, incorrect);
    QFETCH(QString, correct);
    SchoolFixture school(1);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    TabDriver t(school);
    QSignalSpy status(&t.tab, &CorrectionsTab::statusMessage);
    t.type("incorrectedt", incorrect);
    t.type("correctedt", correct);
    // Typing already looks up names and may itself show messages, so only those of the button
    // press are kept.
    MessageDialogs::clearMessages();
    t.click("Button10");
    QCOMPARE(
        MessageDialogs::messages(), QStringList { QStringLiteral("لطفا كد ناصحيح و كد صحيح را وارد كنيد.") });
    // A merge that was not started must not report a status either.
    QCOMPARE(status.size(), 0);
    QCOMPARE(school.value(QStringLiteral("select StudentCode from dbo.Students")), QStringLiteral("12"));
}

// A Niro school with nothing checked: nothing removed, the message shown.
void CorrectionsTabTest::niroRemovalNothingChecked()
{
    SchoolFixture school(1);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    addHistory(school, 12, 95, 1, 1102);
    TabDriver t(school);
    t.type("hazfstuedt", QStringLiteral("12"));
    t.click("Button9");
    // The boxes fpr, fmr and eachstu are left as they start. The message comes even so, which is
    // why the row counts below are the real check.
    t.click("Button2");
    QCOMPARE(MessageDialogs::messages(), QStringList { QStringLiteral("اطلاعات دانش آموز حذف شد") });
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("1"));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("1"));
}

void CorrectionsTabTest::periodRemovalOfTheChosenPeriod_data()
{
    test::addSchoolProviderRows();
}

void CorrectionsTabTest::periodRemovalOfTheChosenPeriod()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    // Year 91 with period 1 is what the tab has selected when it opens, so this row would be the
    // one deleted if the choice made below were ignored. The third row has the chosen year but
    // another period and must stay as well.
    addHistory(school, 12, 91, 1, 1102);
    addHistory(school, 12, 93, 5, 1102);
    addHistory(school, 12, 93, 1, 1102);
    TabDriver t(school);
    t.type("hazfstuedt2", QStringLiteral("12"));
    t.click("Button5");
    // Set through the spin box itself and not by keys, as the test is about the removal and not
    // about typing a year.
    t.control<QSpinBox>("RzSpinEdit1")->setValue(93);
    QTest::mouseClick(t.control<QRadioButton>("rbB2"), Qt::LeftButton);
    t.click("Button3");
    QCOMPARE(MessageDialogs::messages(), QStringList { QStringLiteral("اطلاعات دوره مورد نظر حذف گردید") });
    QCOMPARE(school.value(
                 QStringLiteral("select Timeyear, TimeDore from dbo.Histories order by Timeyear, TimeDore"),
                 QStringLiteral(",")),
        QStringLiteral("91,1;93,1"));
}

void CorrectionsTabTest::failingRemovalChangesNothing_data()
{
    test::addSchoolProviderRows();
}

// A delete that fails in a late table: the error is shown and every table
// keeps its rows.
void CorrectionsTabTest::failingRemovalChangesNothing()
{
    QFETCH(QString, provider);
    // In this school the removal reaches Students with no box checked, unlike in
    // niroRemovalNothingChecked, so the failure set up below does occur.
    SchoolFixture school(3, provider);
    addNamedStudent(school, 12, QStringLiteral("سارا"), QStringLiteral("پاکزاد"));
    addHistory(school, 12, 95, 1, 1102);
    school.failOnDelete(QStringLiteral("Students"));
    TabDriver t(school);
    t.type("hazfstuedt", QStringLiteral("12"));
    t.click("Button9");
    t.click("Button2");
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY2(MessageDialogs::lastMessage().contains(QStringLiteral("boom")),
        qPrintable(MessageDialogs::lastMessage()));
    // The row in Histories shows whether deletes made before the failing one were undone.
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("1"));
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("1"));
    // After an error under XACT_ABORT the server has ended the transaction.
    // SQL Server then takes the driver's rollback; Babelfish refuses it, and
    // the driver keeps counting the transaction.
    if (school.onServer()
        && school.value(QStringLiteral("select @@version")).contains(QLatin1String("Babelfish")))
        QSKIP("Babelfish refuses the driver's rollback of a transaction the server has ended");
    QVERIFY(!school.connection().db().inTransaction());
}

void CorrectionsTabTest::nationalCodesWithProgressAndCancel_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("cancelAfter"); // -1: never
    // Counts the students whose code is still below 1000 after the run, out of the three the test
    // adds.
    QTest::addColumn<QString>("unconverted"); // students left under their old codes
    addRowsPerProvider("all converted", -1, QStringLiteral("0"));
    // The cancel takes effect between students, so the first is fully converted and the other two
    // stay whole under their old codes.
    addRowsPerProvider("cancelled after one, between two students", 1, QStringLiteral("2"));
}

void CorrectionsTabTest::nationalCodesWithProgressAndCancel()
{
    QFETCH(QString, provider);
    QFETCH(int, cancelAfter);
    QFETCH(QString, unconverted);
    SchoolFixture school(1, provider);
    for (std::int64_t code : { 11, 12, 13 }) {
        auto s = school.connection().prepare(QStringLiteral(
            "insert into dbo.Students (StudentCode, FirstName, LastName, NationalCode) values (?, ?, ?, ?)"));
        s->bindAll(
            code, QStringLiteral("نام"), QStringLiteral("خانوادگی"), QString::number(999999990 + code));
        s->exec();
        addHistory(school, code, 95, 1, 1102);
    }
    // Set before the click because the conversion runs within it and there is no later moment to
    // cancel.
    ProgressDialog::setCancelAfter(cancelAfter);
    NationalCodesGroup::ConnectionSource source = [&school] { return &school.connection(); };
    NationalCodesGroup group(source);
    group.setContext(school.context());
    QSignalSpy status(&group, &OperationGroup::statusMessage);
    QTest::mouseClick(group.findChild<QPushButton *>(QStringLiteral("Button7")), Qt::LeftButton);
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    // The old codes are 11 to 13 and the new ones have ten digits, so any limit between them, such
    // as 1000, tells the two apart.
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students where StudentCode < 1000")),
        unconverted);
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Students")), QStringLiteral("3"));
    // One status is expected in both cases, so a cancelled run has to report its end too.
    QCOMPARE(status.size(), 1);
    QVERIFY(!status.first().first().toString().isEmpty());
}

SABT_TEST(CorrectionsTabTest)
#include "tst_correctionstab.moc"
