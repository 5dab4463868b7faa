// What a user reads in the window: every caption fits its control in the
// window's font, and Qt's own dialogs (the folder choosers, the message
// boxes, the long log) speak Persian and carry the program's title.
#include "support/TestRegistry.h"

#include "app/LaunchGui.h"
#include "app/MainWindow.h"
#include "connect/AppSettings.h"
#include "connect/ConnectDialog.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "widgets/LeftToRightStyleGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgramTitle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <QtMath>
#include <functional>

using namespace sabt;

namespace {

// The height of a line of the font by its own horizontal header (ascent and
// descent) where Qt's metrics leave the descent out, as they do for a size
// the font has bitmaps without line metrics for; 0 otherwise.
qreal headerLineHeight(const QFont &font)
{
    if (QFontMetricsF(font).descent() >= 1)
        return 0;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray hhea = raw.fontTable("hhea");
    if (!raw.isValid() || hhea.size() < 8 || raw.unitsPerEm() <= 0)
        return 0;
    const qint16 ascender = qFromBigEndian<qint16>(hhea.constData() + 4);
    const qint16 descender = qFromBigEndian<qint16>(hhea.constData() + 6);
    return (ascender - descender) * raw.pixelSize() / raw.unitsPerEm();
}

// Why a caption does not fit its control, or empty text when it does: a
// label's text laid out in its font (wrapped when the label wraps), each line
// as high as the font's own ascent and descent, must fit its contents; a
// check box or radio button needs its size hint, and its lines that height.
QString unfit(const QWidget *control)
{
    const qreal lineHeight = headerLineHeight(control->font());
    const auto describe = [control](QSize need) {
        return QStringLiteral("%1 \"%2\": %3 x %4, needs %5 x %6")
            .arg(control->objectName(), control->property("text").toString())
            .arg(control->width())
            .arg(control->height())
            .arg(need.width())
            .arg(need.height());
    };
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return QString();
        const QRect room = label->contentsRect().adjusted(
            label->margin(), label->margin(), -label->margin(), -label->margin());
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QFontMetrics metrics = label->fontMetrics();
        QSize need = metrics.boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text()).size();
        const int lines = qMax(1, qRound(qreal(need.height()) / metrics.lineSpacing()));
        need.setHeight(qMax(need.height(), qCeil(lines * lineHeight - 0.5)));
        const bool fits
            = need.height() <= room.height() && (label->wordWrap() || need.width() <= room.width());
        return fits ? QString() : describe(need);
    }
    if (qobject_cast<const QCheckBox *>(control) || qobject_cast<const QRadioButton *>(control)) {
        QSize need = control->sizeHint();
        need.setHeight(qMax(need.height(), qCeil(lineHeight - 0.5)));
        return control->height() >= need.height() && control->width() >= need.width() ? QString()
                                                                                      : describe(need);
    }
    return QString();
}

// The captions of the visible labels, check boxes and radio buttons under
// root that do not fit.
QStringList unfitCaptions(const QWidget *root)
{
    QStringList found;
    for (const QWidget *control : root->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(root->window()))
            continue;
        const QString why = unfit(control);
        if (!why.isEmpty())
            found << why;
    }
    return found;
}

// Runs look on the modal dialog as soon as it is shown, then closes it.
void whenDialogShows(std::function<void(QDialog *)> look)
{
    QTimer::singleShot(0, qApp, [look = std::move(look)] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no dialog is shown");
        look(dialog);
        dialog->reject();
    });
}

bool isPersian(const QString &text)
{
    static const QRegularExpression persianLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    static const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
    return text.contains(persianLetter) && !text.contains(latinLetter);
}

} // namespace

class WindowTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void dialogCaptionsFit();
    void partsChooserInPersian();
    void defaultChooserInPersian();
    void messageBoxInPersian();
    void longLogFitsTheScreen();

private:
    QTemporaryDir m_demo;
    QTemporaryDir m_store;
    std::unique_ptr<MainWindow> m_window;
};

void WindowTextsTest::initTestCase()
{
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
    AppSettings::useTestStore(m_store.path());
    setUpApplication();
}

// The window as a user sees it: its own size, on the demo Niro school.
void WindowTextsTest::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    settings.server = m_demo.path();
    settings.database = QStringLiteral("Niro12345");
    m_window->connectTo(SchoolConnection::open(settings));
}

void WindowTextsTest::cleanup()
{
    MessageDialogs::setTestMode(false);
    m_window.reset();
}

void WindowTextsTest::everyCaptionFits_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("registration, with the header") << 0;
    QTest::newRow("other facilities") << 1;
    QTest::newRow("corrections") << 2;
    QTest::newRow("converter") << 3;
}

void WindowTextsTest::everyCaptionFits()
{
    QFETCH(int, tab);
    QCOMPARE(m_window->clientArea()->size(), MainWindow::clientSize);
    m_window->showTab(tab);
    QApplication::processEvents();
    const QStringList unfit = unfitCaptions(tab == 0 ? m_window->clientArea() : m_window->tabSheet(tab));
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(QLatin1Char('\n'))));
}

void WindowTextsTest::dialogCaptionsFit()
{
    ConnectDialog dialog(m_window.get(), [] { return QStringList(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList unfit = unfitCaptions(&dialog);
    QVERIFY2(unfit.isEmpty(), qPrintable(unfit.join(QLatin1Char('\n'))));
}

// The photo export's chooser: the texts of its own, paths left to right.
void WindowTextsTest::partsChooserInPersian()
{
    m_window->showTab(1);
    bool shown = false;
    whenDialogShows([&shown](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        shown = true;
        QCOMPARE(chooser->windowTitle(), QStringLiteral("پوشه ای را انتخاب کنید"));
        QCOMPARE(chooser->labelText(QFileDialog::LookIn),
            QStringLiteral("محل بازیابی فایل پایگاه را انتخاب نمایید"));
        QCOMPARE(chooser->labelText(QFileDialog::FileName), QStringLiteral("نام پوشه"));
        QCOMPARE(chooser->labelText(QFileDialog::Accept), QStringLiteral("انتخاب"));
        QCOMPARE(chooser->labelText(QFileDialog::Reject), QStringLiteral("انصراف"));
        QCOMPARE(chooser->layoutDirection(), Qt::RightToLeft);
        for (const char *paths : { "lookInCombo", "fileNameEdit", "treeView", "listView", "sidebar" })
            QCOMPARE(chooser->findChild<QWidget *>(QLatin1String(paths))->layoutDirection(), Qt::LeftToRight);
    });
    m_window->findChild<QPushButton *>(QStringLiteral("Button8"))->click();
    QVERIFY(shown);
}

// The photo import's chooser has no texts of its own: Qt's, in Persian.
void WindowTextsTest::defaultChooserInPersian()
{
    m_window->showTab(1);
    bool shown = false;
    whenDialogShows([&shown](QDialog *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        shown = true;
        QVERIFY2(isPersian(chooser->windowTitle()), qPrintable(chooser->windowTitle()));
        for (const auto label : { QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::Reject }) {
            const QString text = chooser->labelText(label);
            QVERIFY2(isPersian(text), qPrintable(text));
        }
        const auto *buttons = chooser->findChild<QDialogButtonBox *>();
        for (const QAbstractButton *button : buttons->buttons())
            QVERIFY2(isPersian(button->text()), qPrintable(button->text()));
        const auto *lookIn = chooser->findChild<QWidget *>(QStringLiteral("lookInCombo"));
        QCOMPARE(lookIn->layoutDirection(), Qt::LeftToRight);
        // Its path is drawn left to right: "/a/b", not "a/b/".
        QVERIFY(qobject_cast<LeftToRightStyle *>(lookIn->style()));
    });
    m_window->findChild<QPushButton *>(QStringLiteral("Button6"))->click();
    QVERIFY(shown);
}

// The about box: the program's title and a Persian button.
void WindowTextsTest::messageBoxInPersian()
{
    bool shown = false;
    whenDialogShows([&shown](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        shown = true;
        QCOMPARE(box->windowTitle(), programTitle());
        QCOMPARE(box->buttons().size(), 1);
        QVERIFY2(isPersian(box->buttons().first()->text()), qPrintable(box->buttons().first()->text()));
    });
    m_window->findChild<QAbstractButton *>(QStringLiteral("aboutbtn"))->click();
    QVERIFY(shown);
}

// A restore's log of many refused rows: the box stays within its screen,
// speaks Persian, and scrolls the whole log.
void WindowTextsTest::longLogFitsTheScreen()
{
    QStringList lines;
    for (int record = 1; record <= 400; ++record)
        lines << QStringLiteral("Error copying table \"Regions\". Record #%1 was not imported due to error: "
                                "Violation of PRIMARY KEY constraint 'PK_Regions'.")
                     .arg(record);
    bool shown = false;
    whenDialogShows([&shown, &lines](QDialog *dialog) {
        shown = true;
        QCOMPARE(dialog->windowTitle(), programTitle());
        const QRect screen = dialog->screen()->availableGeometry();
        QVERIFY2(dialog->frameGeometry().height() <= screen.height(),
            qPrintable(QString::number(dialog->height())));
        QVERIFY(dialog->frameGeometry().width() <= screen.width());
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                QVERIFY2(isPersian(button->text()), qPrintable(button->text()));
        }
        const auto *details = dialog->findChild<QPlainTextEdit *>();
        QVERIFY(details);
        QCOMPARE(details->toPlainText(), lines.join(QLatin1Char('\n')));
    });
    MessageDialogs::showLog(m_window.get(), lines);
    QVERIFY(shown);
}

SABT_TEST(WindowTextsTest)
#include "tst_windowtexts.moc"
