/*
 * Drives a RegistrationTab on a fixture school through its named widgets and checks what its
 * buttons leave in the change log. Each test but the last builds a school, a log in a temporary
 * folder and a LoggedTab joining them, clicks, then compares the journal's JSON lines, the
 * messages shown and sometimes the database. The school and the log are declared before the tab so
 * that they outlive it. Messages are kept in static state of MessageDialogs, which init() clears
 * before each test. The last test checks just the path from the tab's signal to the main window's
 * status bar.
 */
#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "changelog/ChangeLog.h"
#include "students/RegistrationTab.h"
#include "support/SchoolFixture.h"
#include "widgets/CodeComboWidget.h"
#include "widgets/MessageDialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

// Compared code point by code point, so the Arabic letter forms in this text must match those of
// the message shown; the look-alike Persian letters would not be equal.
const QString changesRecorded = QStringLiteral("تغييرات ثبت گرديد");

// The registration tab on a school database, logging into a folder of the test.
class LoggedTab {
public:
    // The connection is looked up through the captured reference whenever the tab asks, so the
    // school must live longer than this object.
    LoggedTab(SchoolFixture &school, ChangeLog &log)
        : tab([&school] { return &school.connection(); })
    {
        // The log and the working context are in place before the tab is shown and before a test
        // touches a widget.
        tab.setChangeLog(log);
        tab.setContext(school.context());
        tab.show();
    }

    // The name must be the object name of a QLineEdit inside the tab: findChild() returns null for
    // an unknown one and the result is used unchecked.
    void setText(const char *name, const QString &text)
    {
        tab.findChild<QLineEdit *>(QLatin1String(name))->setText(text);
    }
    void choose(const char *name, int index)
    {
        auto *box = tab.findChild<CodeComboWidget *>(QLatin1String(name));
        box->setCurrentIndex(index);
        // Setting the index in code does not count as the user's choice, which Qt's combo boxes
        // report with activated; it is sent by hand so that slots waiting for a choice run too.
        emit box->activated(index);
    }
    void click(const char *name)
    {
        // A simulated press and release instead of a direct call of click(), so the button must be
        // enabled for its slot to run.
        QTest::mouseClick(tab.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }

    RegistrationTab tab;
};

// Keeps the order of the log's entries, which the tests read as the order of the clicks: index 0
// is the first change.
std::vector<QJsonObject> loggedLines(const ChangeLog &log)
{
    std::vector<QJsonObject> lines;
    for (const JournalEntry &entry : log.entries())
        lines.push_back(entry.toJson());
    return lines;
}

// Folds the counts of a line into one string that a single comparison can check. One row written
// to Students gives "Students -0 ~0 +1": deleted, moved, written. Tables are joined by ", " in
// their logged order, and a missing or empty array gives an empty string.
QString tables(const QJsonObject &line)
{
    QStringList list;
    for (const QJsonValue &value : line.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject table = value.toObject();
        list << QStringLiteral("%1 -%2 ~%3 +%4")
                    .arg(table.value(QStringLiteral("table")).toString())
                    .arg(table.value(QStringLiteral("deleted")).toInteger())
                    .arg(table.value(QStringLiteral("moved")).toInteger())
                    .arg(table.value(QStringLiteral("written")).toInteger());
    }
    return list.join(QStringLiteral(", "));
}

} // namespace

class RegistrationLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void saveAppendsALine_data();
    void saveAppendsALine();
    void failedSaveLoggedAsFailed();
    void enrolmentAndNewRow();
    void unwritableLogRefusesTheSave();
    void statusBarSaysTheLogWasNotWritten();
};

// Runs before each test function and again for each data row. Without the clearing, messages of an
// earlier row would break the checks on the number of messages.
void RegistrationLogTest::init()
{
    MessageDialogs::setTestMode(true);
    MessageDialogs::clearMessages();
}

// The same typing is expected to touch one table for kind 1 and two for kind 3, so the expected
// counts travel with the kind.
void RegistrationLogTest::saveAppendsALine_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("written");
    test::addRowsPerProvider("Niro: Students alone", 1, QStringLiteral("Students -0 ~0 +1"));
    test::addRowsPerProvider("Rahnamaee: the address in StudentInfos", 3,
        QStringLiteral("Students -0 ~0 +1, StudentInfos -0 ~0 +1"));
}

void RegistrationLogTest::saveAppendsALine()
{
    QFETCH(QString, provider);
    QFETCH(int, kind);
    QFETCH(QString, written);
    SchoolFixture school(kind, provider);
    school.addStudent(5);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    LoggedTab t(school, log);
    // The code is typed with a Persian digit while the logged input is expected to be "5", which
    // shows that the log gets the code as read and not the raw text.
    t.setText("StudentCode", QStringLiteral("۵"));
    t.setText("FirstName", QStringLiteral("نو"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages(), QStringList { changesRecorded });

    const auto lines = loggedLines(log);
    QCOMPARE(lines.size(), size_t(1));
    const QJsonObject &line = lines[0];
    QCOMPARE(line.value(QStringLiteral("operation")).toString(), QStringLiteral("student-save"));
    QCOMPARE(line.value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    // The whole object is compared, so an input added to the log later fails here until it is
    // listed. The code is a string; year and period, taken from the fixture's context, are
    // numbers.
    QCOMPARE(line.value(QStringLiteral("inputs")).toObject(),
        (QJsonObject { { QStringLiteral("studentCode"), QStringLiteral("5") }, { QStringLiteral("year"), 95 },
            { QStringLiteral("period"), 1 } }));
    // Student 5 existed already, and saving over an existing row counts as written, with nothing
    // deleted.
    QCOMPARE(tables(line), written);
    QCOMPARE(line.value(QStringLiteral("database")).toString(), school.connection().databaseName());
    // Checked first, since two empty names would make the next comparison pass without proving
    // anything.
    QVERIFY(!school.connection().serverName().isEmpty());
    QCOMPARE(line.value(QStringLiteral("server")).toString(), school.connection().serverName());
    if (school.onServer()) {
        const QString password = test::testServerSettings().password;
        // SQLite may hold recent writes in the "-wal" file beside the journal until they are moved
        // into the main file, so both are searched. A file that cannot be opened is passed over,
        // as the "-wal" one need not exist.
        for (const QString &suffix : { QString(), QStringLiteral("-wal") }) {
            QFile file(log.journalPath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains(password.toUtf8()), "the password is never logged");
        }
    }
}

void RegistrationLogTest::failedSaveLoggedAsFailed()
{
    SchoolFixture school(3);
    school.addStudent(5);
    // Makes the save fail inside the database, past the tab's own checks; "boom" is the part of
    // the failure's text looked for below.
    school.failOnUpdate(QStringLiteral("StudentInfos"));
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    LoggedTab t(school, log);
    t.setText("StudentCode", QStringLiteral("5"));
    t.setText("Address", QStringLiteral("نشانی نو"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages().size(), 1);

    const auto lines = loggedLines(log);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
    // The log and the user get the same text, so a report of the message can be matched to its
    // line.
    QCOMPARE(lines[0].value(QStringLiteral("error")).toString(), MessageDialogs::lastMessage());
    QVERIFY(lines[0].value(QStringLiteral("error")).toString().contains(QStringLiteral("boom")));
    // A failed change lists no tables, even those it may have reached before the error.
    QCOMPARE(tables(lines[0]), QString());
}

// Three changes in a row on one tab: student 5 is enrolled, that enrolment is cancelled, and
// student 77 is created. The log must hold all three although the first two cancel out in the
// database.
void RegistrationLogTest::enrolmentAndNewRow()
{
    SchoolFixture school(1);
    school.addStudent(5);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    LoggedTab t(school, log);
    t.setText("StudentCode", QStringLiteral("5"));
    t.choose("Grade", 1);
    t.setText("majorcode", QStringLiteral("1102"));
    t.click("historibtn");
    t.click("Button4");
    t.setText("StudentCode", QStringLiteral("77"));
    t.click("makestubtn");
    QCOMPARE(MessageDialogs::messages().size(), 2);
    QCOMPARE(school.value(QStringLiteral("select count(*) from dbo.Histories")), QStringLiteral("0"));

    const auto lines = loggedLines(log);
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(lines[0].value(QStringLiteral("operation")).toString(), QStringLiteral("enrolment-save"));
    QCOMPARE(tables(lines[0]), QStringLiteral("Histories -0 ~0 +1"));
    QCOMPARE(lines[1].value(QStringLiteral("operation")).toString(), QStringLiteral("enrolment-cancel"));
    QCOMPARE(tables(lines[1]), QStringLiteral("Histories -1 ~0 +0"));
    QCOMPARE(lines[2].value(QStringLiteral("operation")).toString(), QStringLiteral("student-create"));
    QCOMPARE(lines[2].value(QStringLiteral("inputs")).toObject().value(QStringLiteral("studentCode")),
        QJsonValue(QStringLiteral("77")));
    QCOMPARE(tables(lines[2]), QStringLiteral("Students -0 ~0 +1"));

    // The enrolment added keeps the key of its row; the cancelled
    // enrolment's row is kept whole; the new student keeps its key.
    QCOMPARE(lines[0].value(QStringLiteral("rowsKept")).toInteger(), 1);
    // A block holds the rows kept for one line, found by the line's id. For the added enrolment
    // that is the key alone: student 5, year 95, period 1.
    const std::vector<JournalBlock> added = log.blocks(lines[0].value(QStringLiteral("id")).toInteger());
    QCOMPARE(added.size(), size_t(1));
    QCOMPARE(added[0].kind, TableRows::Kind::Added);
    QCOMPARE(added[0].rows,
        (std::vector<std::vector<QVariant>> { { QVariant::fromValue<qint64>(5),
            QVariant::fromValue<qint64>(95), QVariant::fromValue<qint64>(1) } }));
    const std::vector<JournalBlock> kept = log.blocks(lines[1].value(QStringLiteral("id")).toInteger());
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept[0].kind, TableRows::Kind::Deleted);
    QCOMPARE(kept[0].table, QStringLiteral("Histories"));
    QCOMPARE(kept[0].rows.size(), size_t(1));
    const auto column = [&kept](const char *name) {
        const qsizetype index = kept[0].columns.indexOf(QLatin1String(name), 0);
        return index < 0 ? QVariant(QStringLiteral("<none>")) : kept[0].rows[0][size_t(index)];
    };
    QCOMPARE(kept[0].columns.size(),
        qsizetype(
            school.value(QStringLiteral("select count(*) from pragma_table_info('Histories')")).toInt()));
    QCOMPARE(column("StudentCode").toLongLong(), 5);
    QCOMPARE(column("MajorCode").toString(), QStringLiteral("1102"));
    QCOMPARE(column("Type").toInt(), 1);
}

// The journal is written before the database commits: without it nothing
// is saved, and the message names the journal.
void RegistrationLogTest::unwritableLogRefusesTheSave()
{
    SchoolFixture school(1);
    school.addStudent(5);
    QTemporaryDir dir;
    // A plain file stands where the log's folder should be. No folder can be made there whatever
    // the account's rights, which makes this steadier than taking permissions away.
    QFile blocker(dir.filePath(QStringLiteral("log")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    ChangeLog log(blocker.fileName());
    LoggedTab t(school, log);
    const QString before = school.value(QStringLiteral("select FirstName from dbo.Students"));
    t.setText("StudentCode", QStringLiteral("5"));
    t.setText("FirstName", QStringLiteral("نو"));
    t.click("recordstubtn");
    QCOMPARE(MessageDialogs::messages().size(), 1);
    QVERIFY2(MessageDialogs::lastMessage().contains(QStringLiteral("نشد")),
        qPrintable(MessageDialogs::lastMessage()));
    // The path is expected in the platform's form, with backslashes on Windows, hence the
    // conversion before the search.
    QVERIFY2(MessageDialogs::lastMessage().contains(QDir::toNativeSeparators(blocker.fileName())),
        qPrintable(MessageDialogs::lastMessage()));
    QCOMPARE(school.value(QStringLiteral("select FirstName from dbo.Students")), before);
}

// Emits the signal by hand, so no log has to fail: the test covers the window's connection to the
// tab and the text passing through unaltered.
void RegistrationLogTest::statusBarSaysTheLogWasNotWritten()
{
    MainWindow window;
    auto *tab = window.findChild<RegistrationTab *>();
    QVERIFY(tab);
    emit tab->changeLogFailed(QStringLiteral("گزارش تغييرات نوشته نشد: دیسک پر است"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("گزارش تغييرات نوشته نشد: دیسک پر است"));
}

SABT_TEST(RegistrationLogTest)
#include "tst_registrationlog.moc"
