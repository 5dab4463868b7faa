// The window from the keyboard alone, on the demo school databases: Tab goes
// through every control of each tab in the order the eye reads it (right to
// left, top to bottom) with no empty stop, Enter presses a focused button and
// in a code box the button that goes with it, Escape closes a box, the code
// boxes select their text when they take the focus, and the number boxes
// take Persian and Arabic-Indic digits. The Tab walks run offscreen and again
// on an X server under xvfb-run.
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "connect/SchoolConnection.h"
#include "db/Statement.h"
#include "demo/DemoGenerator.h"
#include "support/XvfbRun.h"
#include "widgets/LogDialog.h"
#include "widgets/MessageDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace sabt;

namespace {

// A control's name: its own, or for a part Qt makes inside a control (a
// spin box's line, a tab widget's bar) the control's.
QString controlName(const QWidget *widget)
{
    while (
        widget && (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))))
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QStringLiteral("<none>");
}

// The stops Tab goes through from start until it comes back to it (at most
// 80), start last.
QStringList tabWalk(QWidget *start)
{
    start->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i < 80; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return names << QStringLiteral("<no focus>");
        QTest::keyClick(focused, Qt::Key_Tab);
        names << controlName(QApplication::focusWidget());
        if (QApplication::focusWidget() == start)
            break;
    }
    return names;
}

// Types text key by key, Persian digits included.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QStringList names(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Answers the next modal box as soon as it is shown.
void whenModalShows(std::function<void(QWidget *)> answer)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabOrder_data();
    void tabOrder();
    void tabOrderOnX11();
    void logBoxFromTheKeyboard();
    void escapeClosesAMessageBox();
    void enterPresses_data();
    void enterPresses();
    void codeBoxesSelectOnFocus_data();
    void codeBoxesSelectOnFocus();
    void numberBoxesTakePersianDigits_data();
    void numberBoxesTakePersianDigits();

private:
    // The window connected to a demo database, in front with the focus.
    std::unique_ptr<MainWindow> openWindow(const QString &database);
    std::int64_t firstStudent(MainWindow &window);

    QTemporaryDir m_demo;
    std::unique_ptr<QTemporaryDir> m_store;
};

void KeyboardTest::initTestCase()
{
    QVERIFY(m_demo.isValid());
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
    setUpApplication();
}

void KeyboardTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
}

void KeyboardTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

std::unique_ptr<MainWindow> KeyboardTest::openWindow(const QString &database)
{
    auto window = std::make_unique<MainWindow>();
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    settings.server = m_demo.path();
    settings.database = database;
    window->connectTo(SchoolConnection::open(settings));
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window did not become active");
    return window;
}

std::int64_t KeyboardTest::firstStudent(MainWindow &window)
{
    auto query = window.connection()->prepare(QStringLiteral("select min(StudentCode) from dbo.Students"));
    return query->next() ? query->int64(0) : 0;
}

// From the connect button, Tab goes to the tabs' bar, through the tab in
// front and on to the status bar's buttons. Disabled controls are no stops:
// the new-row button before a code without student, the Niro code and the
// enrolment on a school of another family, the course groups' button there.
void KeyboardTest::tabOrder_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("stops");
    const QStringList start = names("pagectrl");
    const QStringList end = names("historybtn aboutbtn connectbtn");
    const QStringList registration
        = names("StudentCode FirstName LastName FatherName NationalCode IssuePlace idno "
                "BirthPlace SerialID RadifID SeriID ruzt maht salt schoolcode sex "
                "Nationality Religion");
    QTest::newRow("registration, Niro") << QStringLiteral("Niro12345") << 0
                                        << start + registration
            + names("NiroStudentCode StudentType StudentState Telephone Address recordstubtn Grade majorcode "
                    "historibtn Button4")
            + end;
    QTest::newRow("registration, Tosifi")
        << QStringLiteral("Tosifi123") << 0
        << start + registration + names("StudentType StudentState Telephone Address recordstubtn") + end;
    QTest::newRow("other facilities, Niro") << QStringLiteral(
        "Niro12345") << 1 << start + names("se2 doreha2 Button1 Button6 Button7 Button8") + end;
    QTest::newRow("other facilities, Tosifi")
        << QStringLiteral("Tosifi123") << 1 << start + names("se2 doreha2 Button6 Button7 Button8") + end;
    QTest::newRow("corrections") << QStringLiteral("Niro12345") << 2
                                 << start
            + names("incorrectedt correctedt Button10 hazfstuedt Button9 fpr fmr eachstu Button2 RzSpinEdit1 "
                    "rbRBzs hazfstuedt2 Button5 Button3")
            + end;
    QTest::newRow("converter") << QStringLiteral("Niro12345") << 3
                               << start
            + names(
                "schoolbox RegionBox ostanbox MajorCoursesbox Coursesbox melibox timebox Importbtn exportbtn")
            + end;
}

void KeyboardTest::tabOrder()
{
    QFETCH(QString, database);
    QFETCH(int, tab);
    QFETCH(QStringList, stops);
    const auto window = openWindow(database);
    window->showTab(tab);
    QCOMPARE(tabWalk(window->findChild<QWidget *>(QStringLiteral("connectbtn"))), stops);
}

// Focus follows the window manager on a real X server: the same walks there.
void KeyboardTest::tabOrderOnX11()
{
    SABT_RUN_UNDER_XVFB("KeyboardTest", "tabOrder");
}

// The log's box: Tab from the log to the save button and the close button,
// Enter on the save button saves, Enter in the log closes, Escape closes.
void KeyboardTest::logBoxFromTheKeyboard()
{
    const auto show = [](LogDialog &box) {
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
    };
    const QStringList lines { QStringLiteral("a"), QStringLiteral("b") };
    {
        LogDialog box(QStringLiteral("گزارش"), lines);
        show(box);
        QCOMPARE(tabWalk(box.findChild<QWidget *>(QStringLiteral("logDetails"))),
            names("logSave logClose logDetails"));
        QSignalSpy save(&box, &LogDialog::saveRequested);
        box.findChild<QWidget *>(QStringLiteral("logSave"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(save.size(), 1);
        QVERIFY(box.isVisible());
        box.findChild<QWidget *>(QStringLiteral("logDetails"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }
    {
        LogDialog box(QStringLiteral("گزارش"), lines);
        show(box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
}

void KeyboardTest::escapeClosesAMessageBox()
{
    MessageDialogs::setTestMode(false);
    bool answered = false;
    whenModalShows([&answered](QWidget *box) {
        answered = true;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    MessageDialogs::showMessage(nullptr, QStringLiteral("كد اصلاح شد"));
    QVERIFY(answered);
}

// Each row presses the enter button of a removal group and reads the name it
// looks up.
void KeyboardTest::enterPresses_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("label");
    QTest::newRow("Enter in the removal's code")
        << "hazfstuedt"
        << "hazfstuedt" << int(Qt::Key_Return) << int(Qt::NoModifier) << "Label34";
    QTest::newRow("keypad Enter in the period removal's code")
        << "hazfstuedt2"
        << "hazfstuedt2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "Label33";
    QTest::newRow("Enter on the focused enter button")
        << "hazfstuedt"
        << "Button9" << int(Qt::Key_Return) << int(Qt::NoModifier) << "Label34";
    QTest::newRow("keypad Enter on the focused enter button")
        << "hazfstuedt2"
        << "Button5" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "Label33";
}

void KeyboardTest::enterPresses()
{
    QFETCH(QString, box);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, label);
    const auto window = openWindow(QStringLiteral("Niro12345"));
    window->showTab(2);
    auto *code = window->findChild<QLineEdit *>(box);
    code->setText(QString::number(firstStudent(*window)));
    auto *name = window->findChild<QLabel *>(label);
    const QString before = name->text();
    window->findChild<QWidget *>(focus)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QVERIFY(name->text() != before);
    QVERIFY(!name->text().isEmpty());
}

void KeyboardTest::codeBoxesSelectOnFocus_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("mouse");
    QTest::newRow("period removal's 000000000, by the mouse") << 2 << "hazfstuedt2" << true;
    QTest::newRow("period removal's 000000000, by Tab") << 2 << "hazfstuedt2" << false;
    QTest::newRow("removal's code, by the mouse") << 2 << "hazfstuedt" << true;
    QTest::newRow("incorrect code, by the mouse") << 2 << "incorrectedt" << true;
    QTest::newRow("correct code, by the mouse") << 2 << "correctedt" << true;
    QTest::newRow("student code, by the mouse") << 0 << "StudentCode" << true;
    QTest::newRow("major code, by the mouse") << 0 << "majorcode" << true;
}

void KeyboardTest::codeBoxesSelectOnFocus()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(bool, mouse);
    const auto window = openWindow(QStringLiteral("Niro12345"));
    window->showTab(tab);
    auto *code = window->findChild<QLineEdit *>(box);
    if (code->text().isEmpty())
        code->setText(QStringLiteral("000000000"));
    window->findChild<QWidget *>(QStringLiteral("connectbtn"))->setFocus();
    if (mouse)
        QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(code->width() / 2, code->height() / 2));
    else
        code->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(code->selectedText(), code->text());
    typeText(code, QStringLiteral("۱۲۳"));
    QCOMPARE(code->text(), QStringLiteral("۱۲۳"));
}

void KeyboardTest::numberBoxesTakePersianDigits_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::newRow("period removal's year, Persian") << 2 << "RzSpinEdit1" << QStringLiteral("۹۵") << 95;
    QTest::newRow("period removal's year, Arabic-Indic") << 2 << "RzSpinEdit1" << QStringLiteral("٨٩") << 89;
    QTest::newRow("course groups' year, Persian") << 1 << "se2" << QStringLiteral("۹۰") << 90;
    QTest::newRow("course groups' year, mixed") << 1 << "se2" << QStringLiteral("1۰۷") << 107;
    QTest::newRow("course groups' year, above the range") << 1 << "se2" << QStringLiteral("۹۹۹") << 99;
}

void KeyboardTest::numberBoxesTakePersianDigits()
{
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(int, value);
    const auto window = openWindow(QStringLiteral("Niro12345"));
    window->showTab(tab);
    auto *number = window->findChild<QSpinBox *>(box);
    number->setFocus(Qt::TabFocusReason);
    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
    typeText(number, typed);
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(number->value(), value);
}

SABT_TEST(KeyboardTest)
#include "tst_keyboard.moc"
