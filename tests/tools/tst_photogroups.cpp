/*
 * Drives the photo import and export through the buttons of the other-facilities tab, as a user
 * would. TabDriver shows the tab on a SchoolFixture, finds controls by object name and records the
 * status messages. In test mode MessageDialogs takes its answers in advance and keeps what it was
 * asked to show, so the folder must be set before the click and the messages read after it. The
 * tests then compare the database, the folder, the status line, the report and the change log. One
 * test leaves test mode to look at the real report box.
 */
#include "support/TestRegistry.h"

#include "PhotoSamples.h"
#include "PhotoSchool.h"
#include "app/LaunchGui.h"
#include "app/OtherFacilitiesTab.h"
#include "changelog/ChangeLog.h"
#include "widgets/BidiText.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"
#include "widgets/TitrFont.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace sabt;
using namespace sabt::test;

namespace {

// The other-facilities tab on a school database, as the main window shows it.
class TabDriver {
public:
    // The tab asks for the connection through a lambda that holds school by reference, so the
    // fixture must outlive the driver. The tests declare school first for that reason.
    explicit TabDriver(SchoolFixture &school)
        : tab([&school] { return &school.connection(); })
        , status(&tab, &OtherFacilitiesTab::statusMessage)
    {
        tab.setContext(school.context());
        tab.show();
    }
    template <typename T> T *control(const QString &name)
    {
        T *found = tab.findChild<T *>(name);
        // qFatal ends the whole test run, so callers can use the returned pointer without a null
        // check.
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    void click(const char *name)
    {
        QTest::mouseClick(control<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }
    QString lastStatus() const { return status.isEmpty() ? QString() : status.last().first().toString(); }

    // Must stay declared before status: members are built in this order, and the spy needs a
    // finished tab to attach to.
    OtherFacilitiesTab tab;
    QSignalSpy status;
};

} // namespace

class PhotoGroupsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void captions_data();
    void captions();
    void groupsInTheirPlaces();
    void importThroughTheTab_data();
    void importThroughTheTab();
    void reportBoxTellsFileByFile();
    void cancelledChooserChangesNothing();
    void exportThroughTheTab_data();
    void exportThroughTheTab();
    void exportToAMissingFolderShowsTheError();
};

// Qt Test calls init before and cleanup after each test, and for each row of a table. Tests
// compare messages() with exact lists, so nothing recorded by an earlier run may still be there.
void PhotoGroupsTest::init()
{
    // Sends the standard paths to test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    MessageDialogs::setTestMode(true);
}

void PhotoGroupsTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    ProgressDialog::setCancelAfter(-1);
}

void PhotoGroupsTest::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Texts are compared character by character. The trailing space counts, and so do the letter
    // forms: the import captions spell the word for photo with the Arabic kaf, the export captions
    // with the Persian one.
    QTest::newRow("import group") << "RzGroupBox5" << QStringLiteral("وارد نمودن عكس دانش آموزان از پوشه ");
    QTest::newRow("import label")
        << "Label32"
        << QStringLiteral("در صورتي كه عكس دانش آموزان را با فرمت jpg و با كد دانش آموزي در پوشه يا فولدر "
                          "خاصي قرار داده ايد كافي هست \nآدرس پوشه را به برنامه بدهيد برنامه براي همه دانش "
                          "آموزان داخل پايگاه اطلاعاتي كه داراي عكس در پوشه معرفي شده \nهستند عكس وارد خواهد "
                          "نمود.");
    QTest::newRow("import button") << "Button6" << QStringLiteral("وارد نمودن عكس ها");
    QTest::newRow("export group") << "RzGroupBox7" << QStringLiteral("استخراج عکس همه دانش اموزان");
    QTest::newRow("export button") << "Button8" << QStringLiteral("استخراج همه عکس ها");
}

void PhotoGroupsTest::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    SchoolFixture school(1);
    TabDriver driver(school);
    // Looked up as a plain QWidget because the table mixes types; the casts below pick title() or
    // text(). A new row must name a group box, a label or a push button.
    QWidget *widget = driver.control<QWidget>(name);
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(group->title(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text);
}

// The import above the national codes, the export below them.
void PhotoGroupsTest::groupsInTheirPlaces()
{
    SchoolFixture school(1);
    TabDriver driver(school);
    QLayout *layout = driver.tab.layout();
    const auto place
        = [&](const char *name) { return layout->indexOf(driver.control<QWidget>(QLatin1String(name))); };
    // indexOf gives -1 for a widget that isn't in the layout. Checking the first group is enough,
    // since the two comparisons after it force the others to higher positions.
    QVERIFY(place("RzGroupBox5") >= 0);
    QVERIFY(place("RzGroupBox5") < place("RzGroupBox6"));
    QVERIFY(place("RzGroupBox6") < place("RzGroupBox7"));
}

void PhotoGroupsTest::importThroughTheTab_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("two photos, two files skipped");
}

void PhotoGroupsTest::importThroughTheTab()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    addBareStudent(school, 21);
    addBareStudent(school, 22);
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("21.jpg")), noiseJpeg(600, 800));
    writeFile(folder.filePath(QStringLiteral("22.jpg")), noiseJpeg(300, 200));
    // Two files to be skipped for different reasons: abc is not a number, and 215 is a number that
    // no student has.
    writeFile(folder.filePath(QStringLiteral("abc.jpg")), noiseJpeg(300, 200));
    writeFile(folder.filePath(QStringLiteral("215.jpg")), noiseJpeg(300, 200));
    TabDriver driver(school);
    // Taken before the click, because the log is shared and may already hold entries.
    const std::size_t logged = ChangeLog::instance().entries().size();
    // Both answers have to be in place before the click, which runs the import and its report to
    // the end.
    MessageDialogs::setNextFolder(folder.path());
    QTemporaryDir saved;
    MessageDialogs::setNextSaveFile(saved.filePath(QStringLiteral("photos.txt")));
    driver.click("Button6");
    // A tall 600x800 and a wide 300x200 picture both end up as 160x190.
    QCOMPARE(photoRows(school), QStringLiteral("21:160x190;22:160x190"));
    // The status line keeps the counts; the box tells file by file, in the
    // folder's order, and its button saves what it tells.
    QCOMPARE(driver.lastStatus(), QStringLiteral("2 عكس ذخيره شد، 2 فايل كنار گذاشته شد."));
    const QString summary = QStringLiteral("2 عكس از 4 فايل ذخيره شد؛ 2 فايل كنار گذاشته شد: 1 (نام فايل كد "
                                           "دانش آموزي نيست)، 1 (دانش آموزي با اين كد نيست).");
    QCOMPARE(MessageDialogs::messages(), QStringList { summary });
    // The summary comes first, then one line per file in name order. Names sort as text, so
    // 215.jpg stands between 21.jpg and 22.jpg.
    const QString details = QStringList { summary, QStringLiteral("21.jpg: ذخيره شد"),
        QStringLiteral("215.jpg: دانش آموزي با اين كد نيست"), QStringLiteral("22.jpg: ذخيره شد"),
        QStringLiteral("abc.jpg: نام فايل كد دانش آموزي نيست") }
                                .join(QLatin1Char('\n'));
    QCOMPARE(MessageDialogs::lastDetails(), details);
    // The saved report is the shown text in UTF-8 with a single line feed added at its end.
    QCOMPARE(readFile(saved.filePath(QStringLiteral("photos.txt"))), details.toUtf8() + '\n');
    const auto entries = ChangeLog::instance().entries();
    // The whole import makes one log entry, not one per photo.
    QCOMPARE(entries.size(), logged + 1);
    QCOMPARE(entries.back().operation, QStringLiteral("photos-import"));
    QCOMPARE(entries.back().state, QStringLiteral("done"));
}

// The import's report in its box: the summary above, a line per file below,
// the box within the screen. With SABT_PICTURES set to a folder, the box is
// saved there as photo-import.png (the README's picture).
void PhotoGroupsTest::reportBoxTellsFileByFile()
{
    setUpApplication();
    SchoolFixture school(1);
    for (const std::int64_t code : { 21, 22, 23 })
        addBareStudent(school, code);
    QTemporaryDir folder;
    writeFile(folder.filePath(QStringLiteral("21.jpg")), noiseJpeg(600, 800));
    writeFile(folder.filePath(QStringLiteral("22.jpg")), noiseJpeg(300, 200));
    // Has a matching student but no picture inside, so it reaches a different outcome from the
    // files with unusable names.
    writeFile(folder.filePath(QStringLiteral("23.jpg")), QByteArray("not a photo"));
    writeFile(folder.filePath(QStringLiteral("215.jpg")), noiseJpeg(300, 200));
    writeFile(folder.filePath(QStringLiteral("scan 1.jpg")), noiseJpeg(300, 200));
    TabDriver driver(school);
    driver.tab.setFont(titrFont(11));
    MessageDialogs::setNextFolder(folder.path());
    driver.click("Button6");
    const QString summary = MessageDialogs::lastMessage();
    // mid(1) drops the summary, which showReport takes as an argument of its own. That leaves one
    // line for each of the five files, stored or not.
    const QStringList lines = MessageDialogs::lastDetails().split(QLatin1Char('\n')).mid(1);
    QCOMPARE(lines.size(), 5);

    // From here on the real box opens. The import above ran in test mode only to get a genuine
    // summary and genuine lines.
    MessageDialogs::setTestMode(false);
    QString name;
    QString shownSummary;
    QString shownLines;
    bool fits = false;
    // Starts as true because saving the picture is optional, while fits starts as false so that a
    // box that was never examined fails the test.
    bool saved = true;
    // showReport doesn't return until the box is closed, so a timer has to read the box and close
    // it from inside the dialog's event loop.
    auto *poll = new QTimer(&driver.tab);
    // Only collects values. A failed QCOMPARE in here would return from the lambda before accept()
    // and leave the box open, so the checks wait until showReport has returned.
    connect(poll, &QTimer::timeout, poll, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped first, so that no further tick handles the box while it is being read and
        // grabbed.
        poll->stop();
        name = box->objectName();
        shownSummary = box->findChild<QLabel *>(QStringLiteral("logSummary"))->text();
        shownLines = box->findChild<QPlainTextEdit *>(QStringLiteral("logDetails"))->toPlainText();
        const QSize screen = box->screen()->availableGeometry().size();
        fits = box->width() <= screen.width() && box->height() <= screen.height();
        const QString pictures = qEnvironmentVariable("SABT_PICTURES");
        if (!pictures.isEmpty())
            saved = box->grab().save(QDir(pictures).filePath(QStringLiteral("photo-import.png")), "PNG");
        box->accept();
    });
    poll->start(20);
    MessageDialogs::showReport(&driver.tab, summary, lines);
    QCOMPARE(name, QStringLiteral("logDialog"));
    QCOMPARE(shownSummary, rightToLeftLine(summary));
    QStringList named;
    // The box wraps only the file name in leftToRight. Each line is cut at its first ": ", so
    // "215.jpg: reason" gives the name 215.jpg, and the reason is kept whole even if it contains
    // another ": ".
    for (const QString &line : lines)
        named << leftToRight(line.section(QStringLiteral(": "), 0, 0)) + QStringLiteral(": ")
                + line.section(QStringLiteral(": "), 1);
    QCOMPARE(shownLines, named.join(QLatin1Char('\n')));
    QVERIFY(fits);
    QVERIFY(saved);
}

void PhotoGroupsTest::cancelledChooserChangesNothing()
{
    SchoolFixture school(1);
    addBareStudent(school, 21);
    TabDriver driver(school);
    // No folder was set beforehand, which stands for a chooser closed without a choice.
    driver.click("Button6");
    driver.click("Button8");
    QVERIFY(MessageDialogs::messages().isEmpty());
    QCOMPARE(driver.status.size(), 0);
    // Student 21 exists but has no photo, so the listing is empty.
    QCOMPARE(photoRows(school), QString());
}

void PhotoGroupsTest::exportThroughTheTab_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("one photo, one row without");
}

void PhotoGroupsTest::exportThroughTheTab()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    const QByteArray photo = noiseJpeg(160, 190);
    setPhotoRow(school, 31, photo);
    // A row without a photo: it counts among the rows of the report but yields no file.
    setPhotoRow(school, 32, QByteArray());
    QTemporaryDir folder;
    TabDriver driver(school);
    MessageDialogs::setNextFolder(folder.path());
    driver.click("Button8");
    // The folder chooser opens at the program's own directory.
    QCOMPARE(MessageDialogs::lastFolderStart(), QCoreApplication::applicationDirPath());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("31.jpg") });
    QCOMPARE(readFile(folder.filePath(QStringLiteral("31.jpg"))), photo);
    QCOMPARE(driver.lastStatus(), QStringLiteral("1 عكس نوشته شد، 1 رديف نوشته نشد."));
    const QString summary = QStringLiteral("1 عكس از 2 رديف در پوشه نوشته شد؛ نوشته نشد: 1 (بدون عكس).");
    QCOMPARE(MessageDialogs::messages(), QStringList { summary });
    // A written row is listed by its file name, a skipped one by its bare code, since no file
    // exists for it.
    QCOMPARE(MessageDialogs::lastDetails(),
        QStringList({ summary, QStringLiteral("31.jpg: نوشته شد"), QStringLiteral("32: بدون عكس") })
            .join(QLatin1Char('\n')));
}

void PhotoGroupsTest::exportToAMissingFolderShowsTheError()
{
    SchoolFixture school(1);
    setPhotoRow(school, 31, noiseJpeg(160, 190));
    QTemporaryDir folder;
    // A name inside a fresh temporary folder, so it can't exist yet.
    const QString missing = folder.filePath(QStringLiteral("gone"));
    TabDriver driver(school);
    MessageDialogs::setNextFolder(missing);
    driver.click("Button8");
    // The error is the only message: no report follows it.
    QCOMPARE(MessageDialogs::messages(),
        QStringList { QStringLiteral("پوشه «%1» وجود ندارد.").arg(QDir::toNativeSeparators(missing)) });
    // The export must not create the folder it was pointed to.
    QVERIFY(!QFileInfo::exists(missing));
}

SABT_TEST(PhotoGroupsTest)
#include "tst_photogroups.moc"
