/*
 * Works the course-group box as a user would, with key presses and mouse clicks, against a small
 * school database. GroupDriver puts the box on a SchoolFixture's connection with 94 period 1 as
 * the source. A test then works the controls and reads the outcome from the box's year and period,
 * the message list, the status signal, the table and the change log. Source rows go in before the
 * click. The log is reached through one shared instance, so tests compare its length with the
 * length before the click. Message test mode is on only while a test runs.
 */
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "schooldb/CodeLists.h"
#include "support/SchoolFixture.h"
#include "tools/CourseGroupsGroup.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace sabt;
using sabt::test::addRowsPerProvider;
using sabt::test::SchoolFixture;

namespace {

// Types text key by key, Persian letters included, after clearing the box.
void retype(QLineEdit *box, const QString &text)
{
    // Clearing goes through the keyboard too, so the box reacts to it as it would to a user. With
    // an empty text the loop below does nothing and the box stays cleared.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar c : text) {
        // The letter travels as the event's text with an unknown key code, because the plain char
        // overloads of QTest cannot carry a Persian letter.
        QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Groups of 94 period 1 (two schools) for the fixture's current 95 period 1.
void addGroups(SchoolFixture &school)
{
    // The two rows differ in school, course and group, so the text that groupsOf95 returns shows
    // which of them arrived.
    school.exec(QStringLiteral("INSERT INTO dbo.CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode,"
                               " GroupCode) VALUES (12345, 94, 1, 10, 1)"));
    school.exec(QStringLiteral("INSERT INTO dbo.CourseGroups (SchoolCode, TimeYear, TimeDore, CourseCode,"
                               " GroupCode) VALUES (777, 94, 1, 11, 2)"));
}

// Gives the target rows as one text, with columns parted by | and rows by ;, or "<no row>" when
// the period is empty. The codes sort as numbers, so 777 comes before 12345.
QString groupsOf95(SchoolFixture &school)
{
    return school.value(QStringLiteral("SELECT SchoolCode, CourseCode, GroupCode FROM dbo.CourseGroups"
                                       " WHERE TimeYear = 95 AND TimeDore = 1 ORDER BY SchoolCode"));
}

// The group on a school database, as the other-facilities tab shows it,
// with the source 94 period 1.
class GroupDriver {
public:
    // The lambda holds the fixture by reference and asks for the connection when it is called, so
    // the fixture has to outlive the driver. Tests therefore declare the school first.
    GroupDriver(SchoolFixture &school, int kind)
        : group([&school] { return &school.connection(); })
    {
        WorkingContext context = school.context();
        // The kind comes from the caller, not from the database, so a test can show the box a kind
        // that differs from the one the fixture was built with.
        context.madrese = kind;
        context.timeyear2 = 94;
        context.timedore2 = 1;
        group.setContext(context);
        group.show();
    }
    // Finds a child by its object name. A wrong name or type ends the program through qFatal, so
    // callers use the pointer without a null check.
    template <typename T> T *control(const char *name)
    {
        T *found = group.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    CourseGroupsGroup group;
};

// Entries of earlier tests may still be in the shared log, so only the difference between two
// calls means anything.
std::size_t loggedLines()
{
    return ChangeLog::instance().entries().size();
}

} // namespace

class CourseGroupsGroupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAsDesigned();
    void se2SetsTheYear_data();
    void se2SetsTheYear();
    void doreha2SetsThePeriod_data();
    void doreha2SetsThePeriod();
    void unmatchedPeriodRunsNothing();
    void clickTransfersAndLogs_data();
    void clickTransfersAndLogs();
    void disabledForOtherKinds_data();
    void disabledForOtherKinds();
};

// The tests read messages() as a list and several expect it to be empty, so test mode is entered
// anew for each test and each data row.
void CourseGroupsGroupTest::init()
{
    MessageDialogs::setTestMode(true);
}

void CourseGroupsGroupTest::cleanup()
{
    MessageDialogs::setTestMode(false);
}

void CourseGroupsGroupTest::controlsAsDesigned()
{
    // A provider that returns null is enough here, because the design of the controls is checked
    // without any database.
    CourseGroupsGroup group([]() -> SchoolConnection * { return nullptr; });
    QCOMPARE(group.objectName(), QStringLiteral("RzGroupBox1"));
    QCOMPARE(group.title(),
        QStringLiteral(
            "انتقال درس گروه ها از نوبت انتخابي به نوبت جاري (انتخاب شده در بالا ) فقط براي متوسطه دوم"));
    QCOMPARE(group.findChild<QLabel *>(QStringLiteral("Label29"))->text(), QStringLiteral("سال تحصيلي مبدا"));
    QCOMPARE(group.findChild<QLabel *>(QStringLiteral("Label28"))->text(), QStringLiteral("دوره :"));
    QCOMPARE(group.findChild<QPushButton *>(QStringLiteral("Button1"))->text(),
        QStringLiteral("انتقال درس گروه ها"));
    auto *se2 = group.findChild<QSpinBox *>(QStringLiteral("se2"));
    QCOMPARE(se2->minimum(), 0);
    QCOMPARE(se2->maximum(), 200);
    QCOMPARE(se2->value(), 91);
    auto *sallbl2 = group.findChild<QLabel *>(QStringLiteral("sallbl2"));
    // The label shows the year after the one in se2, so 91 gives -92. The expected text goes
    // through leftToRight as well, since the label holds the wrapped form.
    QCOMPARE(sallbl2->text(), leftToRight(QStringLiteral("-92")));
    QCOMPARE(sallbl2->layoutDirection(), Qt::LeftToRight);
    auto *doreha2 = group.findChild<QComboBox *>(QStringLiteral("doreha2"));
    // Being editable, the box can hold a text that matches no entry; the refusal tests further
    // down depend on that.
    QVERIFY(doreha2->isEditable());
    QCOMPARE(doreha2->count(), int(codes::period().size()));
    for (int i = 0; i < doreha2->count(); ++i) {
        QCOMPARE(doreha2->itemText(i), codes::period().at(i).text);
        // The item data carries the period code, which is not the index: the first entry, at index
        // 0, stands for period 1, as timedore2() shows below.
        QCOMPARE(doreha2->itemData(i).toInt(), codes::period().at(i).code);
    }
    QCOMPARE(doreha2->currentIndex(), 0);
    QCOMPARE(group.timeyear2(), 91);
    QCOMPARE(group.timedore2(), 1);
}

void CourseGroupsGroupTest::se2SetsTheYear_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("timeyear2");
    QTest::addColumn<QString>("label");
    QTest::newRow("99: the next year is not cut to two digits")
        << QStringLiteral("99") << 99 << QStringLiteral("-100");
    QTest::newRow("the lowest year") << QStringLiteral("0") << 0 << QStringLiteral("-1");
    QTest::newRow("the highest year") << QStringLiteral("200") << 200 << QStringLiteral("-201");
    // The digits arrive one by one: 2 and 25 are within the range, 250 would pass the maximum of
    // 200, so the 0 is dropped. The box stays at 25 and the label at 25 + 1.
    QTest::newRow("a digit beyond 200 is not taken") << QStringLiteral("250") << 25 << QStringLiteral("-26");
    QTest::newRow("Persian digits") << QStringLiteral("۹۵") << 95 << QStringLiteral("-96");
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٠٠") << 100 << QStringLiteral("-101");
}

void CourseGroupsGroupTest::se2SetsTheYear()
{
    QFETCH(QString, typed);
    QFETCH(int, timeyear2);
    QFETCH(QString, label);
    SchoolFixture school(1);
    GroupDriver g(school, 1);
    auto *se2 = g.control<QSpinBox>("se2");
    // The keys go to the spin box itself. The steps are those of retype, which takes only a
    // QLineEdit.
    se2->selectAll();
    QTest::keyClick(se2, Qt::Key_Delete);
    for (const QChar c : typed) {
        QTest::sendKeyEvent(QTest::Press, se2, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, se2, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(se2->value(), timeyear2);
    QCOMPARE(g.group.timeyear2(), timeyear2);
    QCOMPARE(g.control<QLabel>("sallbl2")->text(), leftToRight(label));
    // The driver set period 1, and changing the year must leave it alone.
    QCOMPARE(g.group.timedore2(), 1);
}

void CourseGroupsGroupTest::doreha2SetsThePeriod_data()
{
    QTest::addColumn<int>("chosen"); // an entry chosen from the list; -1: none
    QTest::addColumn<QString>("typed"); // then typed, when not null
    QTest::addColumn<int>("timedore2");
    QTest::addColumn<QString>("error"); // shown when the typing ends
    const QString conversionError = QStringLiteral("دوره مبدا را از فهرست دوره ها انتخاب كنيد.");
    // The code is one above the index in these rows: index 3 gives period 4, and the text of index
    // 4 gives period 5. In the refused rows the entry chosen first, index 2 or 5, leaves period 3
    // or 6 in force.
    QTest::newRow("an entry chosen") << 3 << QString() << 4 << QString();
    QTest::newRow("an entry's text typed") << -1 << codes::period().at(4).text << 5 << QString();
    QTest::newRow("a text of no entry is refused, the period stays")
        << 2 << QStringLiteral("زمستان") << 3 << conversionError;
    QTest::newRow("cleared: refused, the period stays") << 5 << QStringLiteral("") << 6 << conversionError;
}

void CourseGroupsGroupTest::doreha2SetsThePeriod()
{
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(int, timedore2);
    QFETCH(QString, error);
    SchoolFixture school(1);
    GroupDriver g(school, 1);
    auto *doreha2 = g.control<QComboBox>("doreha2");
    if (chosen >= 0)
        doreha2->setCurrentIndex(chosen);
    // The test is for null, not for empty: an empty text that is not null still goes to retype,
    // which then only clears the box.
    if (!typed.isNull())
        retype(doreha2->lineEdit(), typed);
    // Half-typed text matches no entry for a while, so a message at each key would be wrong. The
    // refusal may come only when the editing ends.
    QVERIFY2(MessageDialogs::messages().isEmpty(), "a message while typing");
    QCOMPARE(g.group.timedore2(), timedore2);
    // Emitted by hand in place of Enter or a loss of focus, so the test does not depend on which
    // window has the focus.
    emit doreha2->lineEdit()->editingFinished();
    QCOMPARE(MessageDialogs::messages(), error.isEmpty() ? QStringList() : QStringList { error });
    QCOMPARE(g.group.timedore2(), timedore2);
    QCOMPARE(g.group.timeyear2(), 94);
}

// The click with a period text of no entry says so and transfers nothing,
// for the period chosen before neither.
void CourseGroupsGroupTest::unmatchedPeriodRunsNothing()
{
    SchoolFixture school(1);
    addGroups(school);
    GroupDriver g(school, 1);
    QSignalSpy status(&g.group, &OperationGroup::statusMessage);
    const std::size_t logged = loggedLines();
    // The driver's context had set period 1, and 94 period 1 has groups. A click that fell back on
    // the earlier period would therefore add two rows and fail the checks below.
    retype(g.control<QComboBox>("doreha2")->lineEdit(), QStringLiteral("زمستان"));

    QTest::mouseClick(g.control<QPushButton>("Button1"), Qt::LeftButton);

    // One message is expected, not two, although the click comes while the typed text is still
    // unfinished in the box.
    QCOMPARE(MessageDialogs::messages(),
        QStringList { QStringLiteral("دوره مبدا را از فهرست دوره ها انتخاب كنيد.") });
    QVERIFY(status.isEmpty());
    QCOMPARE(groupsOf95(school), QStringLiteral("<no row>"));
    QCOMPARE(loggedLines(), logged);
}

void CourseGroupsGroupTest::clickTransfersAndLogs_data()
{
    test::addSchoolProviderRows();
}

// Kinds 1 and 2 transfer; the status bar says how many groups were added and
// the change log records the transfer.
void CourseGroupsGroupTest::clickTransfersAndLogs()
{
    QFETCH(QString, provider);
    SchoolFixture school(2, provider);
    addGroups(school);
    GroupDriver g(school, 2);
    QSignalSpy status(&g.group, &OperationGroup::statusMessage);
    const std::size_t logged = loggedLines();

    QTest::mouseClick(g.control<QPushButton>("Button1"), Qt::LeftButton);

    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    // Both schools' groups arrive, not only those of school 12345.
    QCOMPARE(groupsOf95(school), QStringLiteral("777|11|2;12345|10|1"));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("2 درس گروه به نوبت جاري اضافه شد."));
    const std::vector<JournalEntry> entries = ChangeLog::instance().entries();
    // The transfer adds exactly one entry, and the newest is at the back, which is the one read
    // below.
    QCOMPARE(entries.size(), logged + 1);
    const QJsonObject line = entries.back().toJson();
    QCOMPARE(line.value(QStringLiteral("operation")).toString(), QStringLiteral("course-groups"));
    const QJsonObject inputs = line.value(QStringLiteral("inputs")).toObject();
    QCOMPARE(inputs.value(QStringLiteral("fromYear")).toInt(), 94);
    QCOMPARE(inputs.value(QStringLiteral("fromPeriod")).toInt(), 1);
    QCOMPARE(inputs.value(QStringLiteral("year")).toInt(), 95);
    const QJsonObject table = line.value(QStringLiteral("tables")).toArray().first().toObject();
    QCOMPARE(table.value(QStringLiteral("written")).toInt(), 2);
}

void CourseGroupsGroupTest::disabledForOtherKinds_data()
{
    QTest::addColumn<int>("kind");
    for (const int kind : { 3, 4, 5, 6 })
        QTest::addRow("kind %d", kind) << kind;
}

// On a database that has the groups, a context of another kind disables the
// button, its tooltip saying why: a click does nothing (no message, no status
// line, no change, nothing logged). A Niro context enables it again.
void CourseGroupsGroupTest::disabledForOtherKinds()
{
    QFETCH(int, kind);
    // The database itself is of kind 1 and holds groups to transfer, so the disabled button can
    // only come from the kind in the context.
    SchoolFixture school(1);
    addGroups(school);
    GroupDriver g(school, kind);
    QSignalSpy status(&g.group, &OperationGroup::statusMessage);
    const std::size_t logged = loggedLines();
    auto *button = g.control<QPushButton>("Button1");
    QVERIFY(!button->isEnabled());
    QCOMPARE(
        button->toolTip(), QStringLiteral("انتقال درس گروه ها فقط براي پايگاه هاي متوسطه دوم (Niro) است."));

    // Qt does not turn a mouse press on a disabled button into a click, so the checks below should
    // find nothing changed.
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(MessageDialogs::messages().isEmpty());
    QVERIFY(status.isEmpty());
    QCOMPARE(groupsOf95(school), QStringLiteral("<no row>"));
    QCOMPARE(loggedLines(), logged);
    WorkingContext niro = school.context();
    niro.madrese = 1;
    // The same box gets the second context, which shows that setContext undoes the disabling and
    // clears the tooltip.
    g.group.setContext(niro);
    QVERIFY(button->isEnabled());
    QVERIFY(button->toolTip().isEmpty());
}

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition.
SABT_TEST(CourseGroupsGroupTest)
#include "tst_coursegroupsgroup.moc"
