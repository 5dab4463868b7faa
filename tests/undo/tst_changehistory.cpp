/*
 * Makes changes to a school and takes them back through the real main window, checking the
 * database, the history list and the controls on screen after each step. Changes come from merge,
 * which runs beside the window and then announces itself, or from the registration tab. They are
 * undone from the history dialog, from the offer in the status line, or by runUndo, which the
 * window does not hear of. The tests share the process-wide ChangeLog, ChangeNotice and
 * MessageDialogs. An answer for a message dialog has to be set before the click that opens it.
 */
#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "corrections/CodeMerge.h"
#include "schooldb/SolarHijriTime.h"
#include "support/SchoolFixture.h"
#include "support/SchoolProviders.h"
#include "support/WindowDriver.h"
#include "undo/ChangeHistoryDialog.h"
#include "undo/ChangeNotice.h"
#include "undo/ChangeUndo.h"
#include "undo/UndoOfferWidget.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

// The order has to match the columns of changesTable, since the values serve as column numbers.
enum Column { Id, Time, Operation, Outcome, Rows, User, Inputs };

StudentCode code(int value)
{
    return StudentCode::fromText(QString::number(value));
}

// Students 7 and 9, 7 enrolled in 94 and 95, 9 in 95.
void addStudents(SchoolFixture &school)
{
    school.addStudent(7);
    school.addStudent(9);
    // Merging 7 into 9 makes the two rows for year 95 clash, so one is deleted, while the row for
    // 94 moves to 9. With the deleted row of student 7 that makes the 3 rows the history reports.
    // The undo moves one Histories row back and writes the other again.
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3)"));
}

// A text picture of both tables, taken before and after a step and compared. The ORDER BY clauses
// keep it the same whatever order the database returns rows in. It covers the codes, first names
// and years only.
QString rows(SchoolFixture &school)
{
    return school.value(QStringLiteral("SELECT StudentCode, FirstName FROM dbo.Students ORDER BY 1"))
        + QLatin1Char('/')
        + school.value(QStringLiteral("SELECT StudentCode, Timeyear FROM dbo.Histories ORDER BY 1, 2"));
}

// Merges 7 into 9 on the window's database, as the corrections tab does.
LoggedChange merge(SchoolConnection &connection)
{
    // The names and values passed here are what the history later shows as the inputs of the
    // change. The returned entry is its number in the log, by which the tests find its row. With
    // false as the last flag the merge really changes the database.
    const LoggedChange merged = runLoggedChange(connection, QStringLiteral("merge"),
        { { QStringLiteral("incorrect"), QStringLiteral("7") },
            { QStringLiteral("correct"), QStringLiteral("9") } },
        false, [&](ChangeGate &gate) {
            return mergeStudentCodes(connection, StudentCodeTables::read(connection), code(7), code(9), gate);
        });
    // Called once the change is logged, so that the window can react: the undo offer appears and
    // the buttons are set anew without further action. Without this call the window would keep its
    // old state.
    ChangeNotice::instance().announce();
    return merged;
}

// The window connected to the school, shown.
class Window {
public:
    explicit Window(SchoolFixture &school)
    {
        window.show();
        test::connectThroughDialog(window, school.database().settings());
    }

    // The dialog is looked up as a child of the window after the click, so the result is null if
    // none was opened. A further click gives the same dialog again.
    ChangeHistoryDialog *openHistory()
    {
        window.findChild<QToolButton *>(QStringLiteral("historybtn"))->click();
        return window.findChild<ChangeHistoryDialog *>(QStringLiteral("ChangeHistoryDialog"));
    }
    template <typename T> T *in(QWidget *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *edit(const char *name) { return in<QLineEdit>(&window, name); }
    QPushButton *button(const char *name) { return in<QPushButton>(&window, name); }
    // Types as a user would, because QLineEdit::setText does not emit textEdited. Characters are
    // sent as text with Key_unknown, since Persian letters have no fitting key code and
    // QTest::keyClicks would reduce them to Latin-1. Delete on the full selection empties the box
    // first.
    void type(const char *name, const QString &text)
    {
        QLineEdit *box = edit(name);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    MainWindow window;
};

// The rows of the list, as "id operation".
QStringList listed(QTableWidget *changes)
{
    QStringList lines;
    for (int row = 0; row < changes->rowCount(); ++row)
        lines << changes->item(row, Id)->text() + QLatin1Char(' ') + changes->item(row, Operation)->text();
    return lines;
}

} // namespace

class ChangeHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row, cleanup also after a failure. In test
    // mode the dialogs take the answer set by setNextAnswer and keep their last message, so a test
    // does not hang on a question.
    void init() { MessageDialogs::setTestMode(true); }
    void cleanup() { MessageDialogs::setTestMode(false); }
    void previewThenUndoOfTheSameChange_data() { test::addSchoolProviderRows(); }
    void previewThenUndoOfTheSameChange();
    void keyboardAndColumns();
    void undoAtHand_data() { test::addSchoolProviderRows(); }
    void undoAtHand();
    void undoneSaveNeverComesBack_data() { test::addSchoolProviderRows(); }
    void undoneSaveNeverComesBack();
    void newRowButtonFollowsUndo();
};

// The history through the real window: its Persian words and Solar Hijri
// time; the preview adds no row and keeps the choice; the undo acts on the
// change chosen. The list then shows the change and its undo only, until
// the previews are asked for.
void ChangeHistoryTest::previewThenUndoOfTheSameChange()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addStudents(school);
    const QString before = rows(school);
    Window w(school);
    QVERIFY(w.window.connection());
    const LoggedChange merged = merge(*w.window.connection());
    const QString after = rows(school);

    ChangeHistoryDialog *history = w.openHistory();
    QVERIFY(history);
    // Asking for the history while it is open must not make a second dialog.
    QCOMPARE(w.openHistory(), history);
    QCOMPARE(w.window.findChildren<ChangeHistoryDialog *>().size(), 1);
    auto *changes = w.in<QTableWidget>(history, "changesTable");
    const JournalEntry entry = findChange(ChangeLog::instance().entries(), merged.entry);
    QCOMPARE(listed(changes), QStringList { QStringLiteral("%1 ادغام كد").arg(merged.entry) });
    QCOMPARE(changes->item(0, Inputs)->text(), QStringLiteral("كد نادرست: 7، كد صحيح: 9"));
    QCOMPARE(changes->item(0, Time)->text(), solarHijriText(entry.time, Digits::Persian));
    // U+06F1 is the Persian digit one. Present-day Solar Hijri years begin with 1, so it has to
    // occur whatever the date; a time in Latin digits would fail here.
    QVERIFY(changes->item(0, Time)->text().contains(QChar(0x06F1)));
    QCOMPARE(changes->item(0, Outcome)->text(), QStringLiteral("انجام شد"));
    // Only the end is compared, which leaves the number of tables open.
    QVERIFY2(changes->item(0, Rows)->text().endsWith(QStringLiteral("جدول، 3 رديف")),
        qPrintable(changes->item(0, Rows)->text()));
    QVERIFY(w.in<QPlainTextEdit>(history, "detailsText")
                ->toPlainText()
                .contains(leftToRight(QStringLiteral("Histories"))
                        + QStringLiteral(": 1 حذف، 1 جابه‌جا"),
                    Qt::CaseInsensitive));

    // The preview tells what the undo would do, the reverse of the merge: one row moved back and
    // one written, none deleted. The database must be the same afterwards, and the list must still
    // hold just the merge.
    w.in<QPushButton>(history, "previewButton")->click();
    QVERIFY2(w.in<QLabel>(history, "resultLabel")
                 ->text()
                 .contains(leftToRight(QStringLiteral("Histories"))
                         + QStringLiteral(": 0 حذف، 1 جابه‌جا، 1 نوشته"),
                     Qt::CaseInsensitive),
        qPrintable(w.in<QLabel>(history, "resultLabel")->text()));
    QCOMPARE(rows(school), after);
    QCOMPARE(listed(changes), QStringList { QStringLiteral("%1 ادغام كد").arg(merged.entry) });

    // The undo button works out a preview and asks first. Answering no leaves the database merged;
    // the second click, answered with yes, restores it.
    MessageDialogs::setNextAnswer(false);
    w.in<QPushButton>(history, "undoButton")->click();
    QCOMPARE(rows(school), after);
    MessageDialogs::setNextAnswer(true);
    w.in<QPushButton>(history, "undoButton")->click();
    QVERIFY2(MessageDialogs::lastMessage().contains(leftToRight(QStringLiteral("Histories"))
                     + QStringLiteral(": 0 حذف، 1 جابه‌جا، 1 نوشته"),
                 Qt::CaseInsensitive),
        qPrintable(MessageDialogs::lastMessage()));
    QCOMPARE(rows(school), before);
    QVERIFY2(w.window.statusBar()->currentMessage().contains(QStringLiteral("برگردانده شد")),
        qPrintable(w.window.statusBar()->currentMessage()));
    const QStringList shown = listed(changes);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].endsWith(QStringLiteral(" برگرداندن")));
    QCOMPARE(shown[1], QStringLiteral("%1 ادغام كد").arg(merged.entry));
    // The undo is the newest change and goes in above the merge, yet the merge stays selected. A
    // selection kept by row number would have slipped to the undo.
    QCOMPARE(changes->item(changes->currentRow(), Id)->text(), QString::number(merged.entry));
    QCOMPARE(changes->item(0, Inputs)->text(), QStringLiteral("تغيير: %1").arg(merged.entry));
    QVERIFY(changes->item(1, Outcome)->text().startsWith(QStringLiteral("انجام شد، برگردانده با ")));

    // Undoing it again is refused, and the refusal adds no row either.
    w.in<QPushButton>(history, "undoButton")->click();
    QVERIFY(w.in<QLabel>(history, "resultLabel")->text().contains(QStringLiteral("پيش‌تر")));
    QCOMPARE(listed(changes), shown);

    w.in<QCheckBox>(history, "showAttemptsBox")->setChecked(true);
    // The two changes shown so far, the preview button, the declined undo, the preview before the
    // accepted undo and the refused undo make 6. The last four are attempts and stand in italics.
    QCOMPARE(changes->rowCount(), 6); // three previews and the refused undo besides
    int marked = 0;
    for (int row = 0; row < changes->rowCount(); ++row)
        marked += changes->item(row, Outcome)->font().italic() ? 1 : 0;
    QCOMPARE(marked, 4);
}

// Tab leaves the list for the buttons; Enter in the list runs nothing; the
// operation and the outcome are in view without scrolling.
void ChangeHistoryTest::keyboardAndColumns()
{
    SchoolFixture school(1);
    addStudents(school);
    Window w(school);
    const LoggedChange merged = merge(*w.window.connection());
    // Previews and refused undos are logged too, so an unchanged number of entries proves that
    // Enter started none of them.
    const std::size_t logged = ChangeLog::instance().entries().size();
    ChangeHistoryDialog *history = w.openHistory();
    auto *changes = w.in<QTableWidget>(history, "changesTable");
    history->activateWindow();
    // Keyboard focus works only in an active window, so the test waits for that before it sets the
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(history));
    changes->setFocus();
    QTest::keyClick(changes, Qt::Key_Return);
    QTest::keyClick(changes, Qt::Key_Enter);
    QCOMPARE(ChangeLog::instance().entries().size(), logged);
    QCOMPARE(w.in<QLabel>(history, "resultLabel")->text(), QString());
    QTest::keyClick(changes, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != changes);
    QWidget *reached = nullptr;
    // Six steps at most, so that a button out of reach fails the test instead of looping for ever.
    // The key goes to whichever widget has the focus at that step.
    for (int i = 0; i < 6 && !reached; ++i) {
        if (QApplication::focusWidget() == w.in<QPushButton>(history, "undoButton"))
            reached = QApplication::focusWidget();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QVERIFY(reached);

    // A column is in view when both its edges lie within the viewport. User and Inputs are left
    // out of the check and may need scrolling.
    const int width = changes->viewport()->width();
    for (int column : { Id, Time, Operation, Outcome, Rows }) {
        const int left = changes->columnViewportPosition(column);
        QVERIFY2(left >= 0 && left + changes->columnWidth(column) <= width,
            qPrintable(QStringLiteral("column %1 at %2+%3 of %4")
                           .arg(column)
                           .arg(left)
                           .arg(changes->columnWidth(column))
                           .arg(width)));
    }
    Q_UNUSED(merged);
}

// After a change the status line offers its undo, with the same preview and
// question as the history; after the undo it offers nothing.
void ChangeHistoryTest::undoAtHand()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addStudents(school);
    const QString before = rows(school);
    Window w(school);
    auto *offer = w.window.findChild<UndoOfferWidget *>(QStringLiteral("undoOffer"));
    QVERIFY(offer);
    // The offer exists from the start but stays hidden until a change is announced.
    QVERIFY(!offer->isVisible());
    const LoggedChange merged = merge(*w.window.connection());
    QVERIFY(offer->isVisible());
    QCOMPARE(offer->offered(), merged.entry);
    auto *button = w.in<QToolButton>(offer, "undoOfferButton");
    QCOMPARE(button->text(), QStringLiteral("برگرداندن"));

    MessageDialogs::setNextAnswer(false);
    button->click();
    QVERIFY2(MessageDialogs::lastMessage().contains(leftToRight(QStringLiteral("Histories"))
                     + QStringLiteral(": 0 حذف، 1 جابه‌جا، 1 نوشته"),
                 Qt::CaseInsensitive),
        qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(rows(school) != before);
    // Declining keeps the offer, so the same button can be used again.
    QVERIFY(offer->isVisible());
    MessageDialogs::setNextAnswer(true);
    button->click();
    QCOMPARE(rows(school), before);
    // The undo is itself a logged change, but it is not offered for undoing in turn.
    QVERIFY(!offer->isVisible());
    QVERIFY(w.window.statusBar()->currentMessage().contains(QStringLiteral("برگردانده شد")));
}

// A save on the registration tab, undone from the history: the tab shows the
// student as the database has it again, and the next save keeps the undo.
// Undone where the window does not hear of it (another program), the save is
// refused and the tab reads the student again.
void ChangeHistoryTest::undoneSaveNeverComesBack()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addStudents(school);
    Window w(school);
    const QString firstName
        = QStringLiteral("SELECT FirstName, Telephone FROM dbo.Students WHERE StudentCode = 7");
    const QString original = school.value(firstName);
    w.type("StudentCode", QStringLiteral("7"));
    w.type("FirstName", QStringLiteral("سارا"));
    w.button("recordstubtn")->click();
    // Only the first name was typed; the telephone number has to come through the save as it was.
    QCOMPARE(school.value(firstName), QStringLiteral("سارا|02144556677"));
    auto *offer = w.window.findChild<UndoOfferWidget *>(QStringLiteral("undoOffer"));
    const std::int64_t saved = offer->offered();
    QVERIFY(saved != 0);

    ChangeHistoryDialog *history = w.openHistory();
    auto *changes = w.in<QTableWidget>(history, "changesTable");
    QCOMPARE(changes->item(0, Operation)->text(), QStringLiteral("ثبت مشخصات"));
    QCOMPARE(changes->item(0, Inputs)->text(),
        QStringLiteral("كد دانش آموز: 7، سال: %1، دوره: %2")
            .arg(w.window.context().timeyear)
            .arg(w.window.context().timedore));
    MessageDialogs::setNextAnswer(true);
    w.in<QPushButton>(history, "undoButton")->click();
    QCOMPARE(school.value(firstName), original);
    QCOMPARE(w.edit("FirstName")->text(), QStringLiteral("علی"));
    // The tab now shows the restored name. Saving another field must write only that one: had the
    // tab kept the undone name, this save would bring it back.
    w.type("Telephone", QStringLiteral("0211"));
    w.button("recordstubtn")->click();
    QCOMPARE(school.value(firstName), QStringLiteral("علی|0211"));

    // The same, undone by another program: refused, then read again.
    w.type("FirstName", QStringLiteral("مینا"));
    w.button("recordstubtn")->click();
    // Runs the undo without an announcement, so the tab still holds the name that was just undone.
    // The database returns to the state before that last save, with 0211, and not to the original
    // telephone number.
    runUndo(*w.window.connection(), offer->offered(), false);
    const QString undone = school.value(firstName);
    QCOMPARE(undone, QStringLiteral("علی|0211"));
    w.type("Telephone", QStringLiteral("0299"));
    // Clears earlier messages, so the one checked below belongs to this save.
    MessageDialogs::clearMessages();
    w.button("recordstubtn")->click();
    QCOMPARE(school.value(firstName), undone);
    QVERIFY2(MessageDialogs::lastMessage().contains(QStringLiteral("تغيير كرده است")),
        qPrintable(MessageDialogs::lastMessage()));
    // After the refusal the tab has read the student again: the typed 0299 is gone and the stored
    // number is back.
    QCOMPARE(w.edit("Telephone")->text(), QStringLiteral("0211"));
}

// After a merge made elsewhere in the program the code on screen has no row
// and may get one; after the merge is undone it has one again and may not.
void ChangeHistoryTest::newRowButtonFollowsUndo()
{
    SchoolFixture school(1);
    addStudents(school);
    Window w(school);
    // Student 7 has a row at this point, so the button for a new one is disabled.
    w.type("StudentCode", QStringLiteral("7"));
    QVERIFY(!w.button("makestubtn")->isEnabled());
    const LoggedChange merged = merge(*w.window.connection());
    QVERIFY(w.button("makestubtn")->isEnabled());
    MessageDialogs::setNextAnswer(true);
    // The merge is the only change in the list, so the undo acts on it without a row being chosen
    // first.
    w.in<QPushButton>(w.openHistory(), "undoButton")->click();
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.Students WHERE StudentCode = 7")),
        QStringLiteral("1"));
    QVERIFY(!w.button("makestubtn")->isEnabled());
    Q_UNUSED(merged);
}

SABT_TEST(ChangeHistoryTest)
#include "tst_changehistory.moc"
