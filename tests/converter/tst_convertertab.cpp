// The converter tab driven through the window by objectName.
#include "ConverterFixture.h"
#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "converter/ConverterTab.h"
#include "widgets/MessageDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QStatusBar>
#include <QTest>

using namespace sabt;
using test::LocalFile;
using test::SchoolFixture;

namespace {

// The window connected to a school database, the converter tab in front.
struct Window {
    // Connects before bringing the converter tab forward, then finds the tab by its type in the
    // window's object tree. The school is only borrowed, so each test declares its fixture ahead
    // of the Window and it outlives the window using its database.
    explicit Window(SchoolFixture &school)
    {
        window.connectTo(school.database().open());
        window.showTab(MainWindow::converterTab);
        tab = window.findChild<ConverterTab *>();
    }

    // The search starts at the converter tab's own sheet, so an equal objectName on another tab is
    // not picked up. Both the name and the widget class must match: findChild gives null
    // otherwise, and tick, click and the tests use the result directly.
    template <typename T> T *control(const char *name)
    {
        return window.tabSheet(MainWindow::converterTab)->findChild<T *>(QLatin1String(name));
    }
    // Boxes are only ever set here, not cleared, so ticks add up over several calls on one window.
    void tick(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            control<QCheckBox>(name)->setChecked(true);
    }
    // QTest delivers the press and release before it returns. The tests read the file, the
    // messages and the status bar right after a click, so they rely on the copy or restore having
    // finished by then.
    void click(const char *name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    MainWindow window;
    ConverterTab *tab = nullptr;
};

// Codes run from 1 to count, all in province 1, but no Ostans row is added. Call it once per
// school: a second call would repeat codes from 1 on.
void addRegions(SchoolFixture &school, int count)
{
    auto q = school.connection().prepare(
        QStringLiteral("INSERT INTO dbo.Regions (RegionCode, Name, OstanCode) VALUES (?, 'r', 1)"));
    for (int code = 1; code <= count; ++code) {
        // One statement serves all rows, so it is reset before new values are bound for the next
        // run.
        q->reset();
        q->bindAll(code);
        q->exec();
    }
}

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end of the file, or the class has no
// meta-object code to link.
class ConverterTabTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each data row too. The
    // checks on messages() below count on a list that starts empty.
    void init() { MessageDialogs::setTestMode(true); }
    void cleanup() { MessageDialogs::setTestMode(false); }
    void controlsAsTheyStart_data();
    void controlsAsTheyStart();
    void theFileLineShowsTheFullPath();
    void copyKeepsTheRestOfTheWindowWaiting();
    void restoreShowsItsLog();
    void cleanRestoreShowsAnEmptyBox();
    void fileThatIsNoDatabase();
};

void ConverterTabTest::controlsAsTheyStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Importbtn") << QStringLiteral("Importbtn") << QStringLiteral("تبدیل");
    QTest::newRow("exportbtn") << QStringLiteral("exportbtn") << QStringLiteral("بازیابی");
    QTest::newRow("schoolbox") << QStringLiteral("schoolbox") << QStringLiteral("جدول مدارس");
    QTest::newRow("RegionBox") << QStringLiteral("RegionBox") << QStringLiteral("منطقه");
    QTest::newRow("ostanbox") << QStringLiteral("ostanbox") << QStringLiteral("استان");
    // Captions are compared exactly, so the trailing space here and in the melibox row is part of
    // the expected text.
    QTest::newRow("MajorCoursesbox") << QStringLiteral("MajorCoursesbox") << QStringLiteral("رشته ");
    QTest::newRow("Coursesbox") << QStringLiteral("Coursesbox") << QStringLiteral("درس");
    QTest::newRow("melibox") << QStringLiteral("melibox") << QStringLiteral("کد ملی ");
    QTest::newRow("timebox") << QStringLiteral("timebox") << QStringLiteral("سال دوره ها");
}

void ConverterTabTest::controlsAsTheyStart()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    SchoolFixture school(1);
    Window w(school);
    // Rows mix push buttons and check boxes, hence the common base class. isChecked is false for a
    // button that is not checkable, so the same check fits both.
    auto *control = w.window.tabSheet(MainWindow::converterTab)->findChild<QAbstractButton *>(name);
    QVERIFY(control);
    QCOMPARE(control->text(), caption);
    QVERIFY(!control->isChecked());
    // This holds for melibox too, although a school of kind 1 yields no national codes when
    // copied.
    QVERIFY(control->isEnabled());
}

void ConverterTabTest::theFileLineShowsTheFullPath()
{
    SchoolFixture school(1);
    Window w(school);
    QCOMPARE(w.control<QLabel>("reffile")->text(),
        QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("prikelvarodb.abs"))));
    LocalFile file;
    // LocalFile only picks a path in its temporary folder. No file exists there yet, so the label
    // has to follow the path alone.
    w.tab->setFilePath(file.path());
    QCOMPARE(w.control<QLabel>("reffile")->text(), QDir::toNativeSeparators(file.path()));
}

void ConverterTabTest::copyKeepsTheRestOfTheWindowWaiting()
{
    SchoolFixture school(1);
    addRegions(school, 2);
    Window w(school);
    LocalFile file;
    w.tab->setFilePath(file.path());
    w.tick({ "RegionBox", "ostanbox" });
    QStringList seen;
    const auto text = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // The slot runs inside the emit, so each entry records the controls at the moment the busy
    // state changed, not after the click is over.
    connect(w.tab, &ConverterTab::busyChanged, this, [&](bool busy) {
        seen << QStringLiteral("%1: tab %2, connect %3, import %4")
                    .arg(text(busy), text(w.window.findChild<QTabWidget *>(QStringLiteral("pagectrl"))->isTabEnabled(0)),
                        text(w.window.findChild<QPushButton *>(QStringLiteral("connectbtn"))->isEnabled()),
                        text(w.control<QPushButton>("Importbtn")->isEnabled()));
    });
    w.click("Importbtn");
    // Exactly two entries: one change to busy with all three controls locked, one back with all
    // three released.
    QCOMPARE(seen, QStringList({ QStringLiteral("true: tab false, connect false, import false"),
                       QStringLiteral("false: tab true, connect true, import true") }));
    QCOMPARE(file.tables(), QStringLiteral("Ostans,Regions"));
    QCOMPARE(file.rows(QStringLiteral("SELECT count(*) FROM Regions")), QStringLiteral("2"));
    QVERIFY(MessageDialogs::messages().isEmpty());
    // Ostans is counted as a table although it got 0 rows, because addRegions adds no province.
    QCOMPARE(w.window.statusBar()->currentMessage(),
        QStringLiteral("2 جدول در پرونده مرجع نوشته شد: Regions 2، Ostans 0"));

    // A restore that fails (the file has no schools table yet) ends busy too.
    seen.clear();
    // Clearing first leaves only the restore's own two changes in the list.
    w.click("exportbtn");
    QVERIFY2(MessageDialogs::lastMessage().startsWith(QStringLiteral("جدول «schoolsNir»")),
        qPrintable(MessageDialogs::lastMessage()));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), QStringLiteral("false: tab true, connect true, import true"));
}

// Restoring into the database the tables came from refuses every keyed row:
// the first lines and the count in the box, every line in its details and
// in the saved file.
void ConverterTabTest::restoreShowsItsLog()
{
    SchoolFixture school(1);
    // Five rows more than the box shows, so the shortened message and the full details must differ
    // in length.
    addRegions(school, MessageDialogs::shownLogLines + 5);
    Window w(school);
    LocalFile file;
    w.tab->setFilePath(file.path());
    // Restore needs all five tables in the file. Without schoolsNir it would end at the missing
    // table, as in the test above, and log no rows.
    w.tick({ "schoolbox", "RegionBox", "ostanbox", "MajorCoursesbox", "Coursesbox" });
    w.click("Importbtn");
    const QString saved = QDir(file.folder()).filePath(QStringLiteral("log.txt"));
    // Has to be set before the click, since the file name is asked for while the restore is still
    // running.
    MessageDialogs::setNextSaveFile(saved);
    w.click("exportbtn");
    const QStringList details = MessageDialogs::lastDetails().split(QLatin1Char('\n'));
    // One line per refused region. The other four tables are empty and add none.
    QCOMPARE(details.size(), MessageDialogs::shownLogLines + 5);
    QVERIFY(details.first().startsWith(
        QStringLiteral("Error copying table \"Regions\". Record #1 was not imported due to error: ")));
    const QStringList shown = MessageDialogs::lastMessage().split(QLatin1Char('\n'));
    QCOMPARE(shown.mid(0, MessageDialogs::shownLogLines), details.mid(0, MessageDialogs::shownLogLines));
    QVERIFY(shown.last().contains(QString::number(details.size())));
    QFile log(saved);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(log.readAll()).trimmed(), details.join(QLatin1Char('\n')));
}

void ConverterTabTest::cleanRestoreShowsAnEmptyBox()
{
    SchoolFixture source(1);
    addRegions(source, 3);
    LocalFile file;
    {
        // The inner scope destroys the first window before the second is built, so the local file
        // is all that links source and destination.
        Window w(source);
        w.tab->setFilePath(file.path());
        w.tick({ "schoolbox", "RegionBox", "ostanbox", "MajorCoursesbox", "Coursesbox" });
        w.click("Importbtn");
    }
    SchoolFixture destination(1);
    Window w(destination);
    w.tab->setFilePath(file.path());
    w.click("exportbtn");
    // A clean restore still shows one box, with empty text. No box is ticked in this window, so
    // the ticks do not decide what is restored.
    QCOMPARE(MessageDialogs::messages(), QStringList({ QString() }));
    QCOMPARE(destination.value(QStringLiteral("SELECT count(*) FROM dbo.Regions")), QStringLiteral("3"));
    QVERIFY2(w.window.statusBar()->currentMessage().startsWith(QStringLiteral("5 جدول بازيابي شد: ")),
        qPrintable(w.window.statusBar()->currentMessage()));
}

void ConverterTabTest::fileThatIsNoDatabase()
{
    SchoolFixture school(1);
    Window w(school);
    LocalFile file;
    QFile junk(file.path());
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The content has to be real bytes that lack SQLite's header: SQLite takes an empty file for a
    // new, empty database.
    junk.write(QByteArray(8192, 'j'));
    // Closing flushes the bytes to disk before the tab opens the same path.
    junk.close();
    w.tab->setFilePath(file.path());
    w.tick({ "RegionBox" });
    for (const char *button : { "Importbtn", "exportbtn" }) {
        w.click(button);
        QCOMPARE(MessageDialogs::lastMessage(),
            QStringLiteral("Cannot open \"%1\" database file").arg(QDir::toNativeSeparators(file.path())));
    }
}

SABT_TEST(ConverterTabTest)
#include "tst_convertertab.moc"
