#include "support/TestRegistry.h"

#include "PhotoSamples.h"
#include "PhotoSchool.h"
#include "app/OtherFacilitiesTab.h"
#include "changelog/ChangeLog.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using namespace sabt::test;

namespace {

// The other-facilities tab on a school database, as the main window shows it.
class TabDriver {
public:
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
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    void click(const char *name)
    {
        QTest::mouseClick(control<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }
    QString lastStatus() const { return status.isEmpty() ? QString() : status.last().first().toString(); }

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
    void cancelledChooserChangesNothing();
    void exportThroughTheTab_data();
    void exportThroughTheTab();
    void exportToAMissingFolderShowsTheError();
};

void PhotoGroupsTest::init()
{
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
    QVERIFY(place("RzGroupBox5") >= 0);
    QVERIFY(place("RzGroupBox5") < place("RzGroupBox6"));
    QVERIFY(place("RzGroupBox6") < place("RzGroupBox7"));
}

void PhotoGroupsTest::importThroughTheTab_data()
{
    QTest::addColumn<QString>("provider");
    addRowsPerProvider("two photos, one file skipped");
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
    writeFile(folder.filePath(QStringLiteral("abc.jpg")), noiseJpeg(300, 200));
    TabDriver driver(school);
    const std::size_t logged = ChangeLog::instance().entries().size();
    MessageDialogs::setNextFolder(folder.path());
    driver.click("Button6");
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QCOMPARE(photoRows(school), QStringLiteral("21:160x190;22:160x190"));
    QCOMPARE(driver.lastStatus(),
        QStringLiteral("2 عكس از 3 فايل ذخيره شد؛ 1 فايل كنار گذاشته شد: 1 (نام فايل كد دانش آموزي نيست)."));
    const auto entries = ChangeLog::instance().entries();
    QCOMPARE(entries.size(), logged + 1);
    QCOMPARE(entries.back().operation, QStringLiteral("photos-import"));
    QCOMPARE(entries.back().state, QStringLiteral("done"));
}

void PhotoGroupsTest::cancelledChooserChangesNothing()
{
    SchoolFixture school(1);
    addBareStudent(school, 21);
    TabDriver driver(school);
    driver.click("Button6");
    driver.click("Button8");
    QVERIFY(MessageDialogs::messages().isEmpty());
    QCOMPARE(driver.status.size(), 0);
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
    setPhotoRow(school, 32, QByteArray());
    QTemporaryDir folder;
    TabDriver driver(school);
    MessageDialogs::setNextFolder(folder.path());
    driver.click("Button8");
    QVERIFY2(MessageDialogs::messages().isEmpty(), qPrintable(MessageDialogs::lastMessage()));
    QCOMPARE(MessageDialogs::lastFolderStart(), QCoreApplication::applicationDirPath());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("31.jpg") });
    QCOMPARE(readFile(folder.filePath(QStringLiteral("31.jpg"))), photo);
    QCOMPARE(
        driver.lastStatus(), QStringLiteral("1 عكس از 2 رديف در پوشه نوشته شد؛ نوشته نشد: 1 (بدون عكس)."));
}

void PhotoGroupsTest::exportToAMissingFolderShowsTheError()
{
    SchoolFixture school(1);
    setPhotoRow(school, 31, noiseJpeg(160, 190));
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("gone"));
    TabDriver driver(school);
    MessageDialogs::setNextFolder(missing);
    driver.click("Button8");
    QCOMPARE(MessageDialogs::messages(),
        QStringList { QStringLiteral("پوشه «%1» وجود ندارد.").arg(QDir::toNativeSeparators(missing)) });
    QVERIFY(!QFileInfo::exists(missing));
}

SABT_TEST(PhotoGroupsTest)
#include "tst_photogroups.moc"
