/*
 * Checks which source year and period the main window offers once it has connected to a database.
 * Small SQLite school files are made once for the whole class, while each test gets a new window
 * and a new settings store. A test connects through the dialog and then compares the spin box, its
 * label and the period box with the values the group itself reports, since the two can differ when
 * the database holds an odd year or period.
 */
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "schooldb/CodeLists.h"
#include "support/HandMadeSchool.h"
#include "support/WindowDriver.h"
#include "tools/CourseGroupsGroup.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// The source year and period of the course-group transfer as connecting
// leaves them in the window.
class CourseGroupsStartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startValues_data();
    void startValues();
    void companionKeepsTheUsersChoice();

private:
    template <typename T> T *control(const char *name) const
    {
        T *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // The group is looked up by its object name, so renaming it breaks the lookup with a qFatal.
    CourseGroupsGroup *group() const { return control<CourseGroupsGroup>("RzGroupBox1"); }
    void connectTo(const QString &database)
    {
        test::connectThroughDialog(*m_window, m_schools.path(), database);
        QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    }

    // Lives as long as the test object, because the databases made in initTestCase serve all the
    // tests.
    QTemporaryDir m_schools;
    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<MainWindow> m_window;
};

void CourseGroupsStartTest::initTestCase()
{
    QVERIFY(m_schools.isValid());
    // Each call makes a file named after its database, the name that connectTo later passes to the
    // dialog.
    const auto niro = [this](const char *name) {
        return test::HandMadeSchool(
            m_schools.filePath(QLatin1String(name) + QStringLiteral(".sqlite")), Family::Niro);
    };
    niro("Niro12345").school(12345, QStringLiteral("هنرستان")).current(96, 2);
    niro("Niro12346").school(12346, QStringLiteral("هنرستان")).current(250, 1);
    niro("Niro12347").school(12347, QStringLiteral("هنرستان")).current(95, 9);
    // No current() call here: this school has no current year or period, which the last row of
    // startValues needs.
    niro("Niro12348").school(12348, QStringLiteral("هنرستان"));
    test::HandMadeSchool(m_schools.filePath(QStringLiteral("kelvaro_d12345.sqlite")), Family::Companion);
    setUpApplication();
}

void CourseGroupsStartTest::init()
{
    m_store = std::make_unique<QTemporaryDir>();
    // The test store is chosen before the window is built, so the window starts with the settings
    // of this test.
    AppSettings::useTestStore(m_store->path());
    MessageDialogs::setTestMode(true);
    m_window = std::make_unique<MainWindow>();
}

void CourseGroupsStartTest::cleanup()
{
    // Taken down in the reverse order of init: the window goes first, while its settings directory
    // still exists.
    m_window.reset();
    MessageDialogs::setTestMode(false);
    m_store.reset();
}

void CourseGroupsStartTest::startValues_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("se2");
    QTest::addColumn<QString>("sallbl2");
    QTest::addColumn<QString>("doreha2");
    QTest::addColumn<int>("timeyear2");
    QTest::addColumn<int>("timedore2");
    QTest::newRow("year 96 summer") << QStringLiteral("Niro12345") << 95 << QStringLiteral("-96")
                                    << codes::period().at(1).text << 95 << 2;
    // The year is capped at 200 before one is taken off: 250 becomes 200, then 199. Capping after
    // the subtraction would give 200.
    QTest::newRow("year above 200") << QStringLiteral("Niro12346") << 199 << QStringLiteral("-200")
                                    << codes::period().at(0).text << 199 << 1;
    // The period 9 is kept as the group's value although the box can show no entry for it, so its
    // text is empty.
    QTest::newRow("period no entry carries")
        << QStringLiteral("Niro12347") << 94 << QStringLiteral("-95") << QString() << 94 << 9;
    // A missing year counts as 0, so the source year is -1. The box cannot go below 0, and its
    // label shows 0 + 1.
    QTest::newRow("no current year: the box at its lowest, the year one below")
        << QStringLiteral("Niro12348") << 0 << QStringLiteral("-1") << QString() << -1 << 0;
}

void CourseGroupsStartTest::startValues()
{
    QFETCH(QString, database);
    QFETCH(int, se2);
    QFETCH(QString, sallbl2);
    QFETCH(QString, doreha2);
    QFETCH(int, timeyear2);
    QFETCH(int, timedore2);

    connectTo(database);

    QCOMPARE(control<QSpinBox>("se2")->value(), se2);
    QCOMPARE(control<QLabel>("sallbl2")->text(), leftToRight(sallbl2));
    QCOMPARE(control<QComboBox>("doreha2")->currentText(), doreha2);
    QCOMPARE(group()->timeyear2(), timeyear2);
    QCOMPARE(group()->timedore2(), timedore2);
}

// The user's source stays through a companion database, which reads no year;
// the next school database sets it again.
void CourseGroupsStartTest::companionKeepsTheUsersChoice()
{
    connectTo(QStringLiteral("Niro12345"));
    // Both values differ from what connecting set (95 and period 2), so the checks after the next
    // connection can tell a kept choice from a reset one.
    control<QSpinBox>("se2")->setValue(90);
    control<QComboBox>("doreha2")->setCurrentIndex(3);
    QCOMPARE(group()->timeyear2(), 90);
    QCOMPARE(group()->timedore2(), 4);

    // The same window changes databases; a fresh one would have no choice to keep.
    connectTo(QStringLiteral("kelvaro_d12345"));
    QCOMPARE(control<QSpinBox>("se2")->value(), 90);
    QCOMPARE(control<QLabel>("sallbl2")->text(), leftToRight(QStringLiteral("-91")));
    QCOMPARE(control<QComboBox>("doreha2")->currentIndex(), 3);
    QCOMPARE(group()->timeyear2(), 90);
    QCOMPARE(group()->timedore2(), 4);

    // Back to 96 - 1 = 95 and period 2: the user's 90 and 4 do not outlast another school
    // database.
    connectTo(QStringLiteral("Niro12345"));
    QCOMPARE(control<QSpinBox>("se2")->value(), 95);
    QCOMPARE(group()->timeyear2(), 95);
    QCOMPARE(group()->timedore2(), 2);
}

SABT_TEST(CourseGroupsStartTest)
#include "tst_coursegroupsstart.moc"
