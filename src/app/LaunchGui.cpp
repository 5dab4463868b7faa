#include "LaunchGui.h"

#include "KeyboardSwitcherGui.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "ProgramStyleGui.h"
#include "RegionalOptions.h"
#include "SystemKeyboard.h"
#include "changelog/ChangeLog.h"
#include "cli/Console.h"
#include "cli/DatabaseArguments.h"
#include "cli/UsageError.h"
#include "connect/SchoolConnection.h"
#include "undo/ChangeHistoryDialog.h"
#include "widgets/ErrorGuardGui.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTranslator>
#include <memory>

namespace sabt {

namespace {

void centreOnScreen(QWidget &window)
{
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

// The screenshots' file names, one per tab in the window's order.
const char *const screenshotNames[MainWindow::tabCount]
    = { "registration", "other-facilities", "corrections", "converter" };

// Connects as asked (an error goes to stderr), then puts each tab in front
// in turn and saves the client area as PNG into the folder, made if needed;
// once connected, the change history too, as history.png.
int saveScreenshots(MainWindow &window, const LaunchOptions &options)
{
    try {
        if (options.database)
            window.connectTo(SchoolConnection::open(*options.database));
    } catch (const std::exception &error) {
        cli::printError(error);
        return 1;
    }
    const QDir folder(options.screenshotFolder);
    if (!folder.mkpath(QStringLiteral("."))) {
        cli::printError(QStringLiteral("cannot make the folder %1").arg(options.screenshotFolder));
        return 1;
    }
    window.show();
    for (int tab = 0; tab < MainWindow::tabCount; ++tab) {
        window.showTab(tab);
        QApplication::processEvents();
        const QString file = folder.filePath(QLatin1String(screenshotNames[tab]) + QStringLiteral(".png"));
        if (!window.clientArea()->grab().save(file, "PNG")) {
            cli::printError(QStringLiteral("cannot write %1").arg(file));
            return 1;
        }
    }
    if (!window.connection())
        return 0;
    // The database's change history, as its button opens it.
    ChangeHistoryDialog *history = ChangeHistoryDialog::showFor(
        &window, [&window] { return window.connection(); }, ChangeLog::instance());
    QApplication::processEvents();
    const QString file = folder.filePath(QStringLiteral("history.png"));
    if (!history->grab().save(file, "PNG")) {
        cli::printError(QStringLiteral("cannot write %1").arg(file));
        return 1;
    }
    return 0;
}

// The folder of Qt's translations of its own texts: Qt's, or on Windows,
// where Qt's DLLs come without one, the copy built into the program.
QString qtTranslationsFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral(":/translations");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace

void setUpApplication()
{
    // The Windows installer puts the Titr font beside the program, which
    // loads it for itself: nothing goes into the system's fonts. It is read
    // here, as the font engine cannot open a path that is not in the ANSI
    // code page (a folder with a Persian name).
    QFile titr(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("fonts/titr.ttf")));
    if (titr.open(QIODevice::ReadOnly))
        QFontDatabase::addApplicationFontFromData(titr.readAll());
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    QLocale::setDefault(persian);
    // Qt's own texts (the folder choosers, the message boxes' buttons) in
    // Persian, from Qt's translation when it is there.
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(persian, QStringLiteral("qtbase"), QStringLiteral("_"), qtTranslationsFolder()))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setStyle(new ProgramStyle);
    auto keyboard = std::make_shared<SystemKeyboard>();
    if (keyboard->canSwitch())
        new KeyboardSwitcher([keyboard](KeyboardLayout layout) { keyboard->activate(layout); }, qApp);
}

int runGui(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("gui"))
        arguments.removeFirst();

    LaunchOptions options;
    try {
        options = LaunchOptions::parse(arguments);
        if (options.database)
            cli::askPassword(*options.database);
    } catch (const cli::UsageError &error) {
        cli::printError(QStringLiteral("sabt gui: ") + error.message());
        cli::printError(QStringLiteral("usage: ") + QLatin1String(LaunchOptions::usage));
        return 2;
    } catch (const std::exception &error) {
        cli::printError(error);
        return 1;
    }

    // On Windows, without the regional options file the program does not
    // start; elsewhere nothing is written.
    try {
        applyPersianUserLocale();
    } catch (const std::exception &error) {
        if (options.screenshotFolder.isEmpty())
            showError(nullptr, error);
        else
            cli::printError(error);
        return 1;
    }
    setUpApplication();

    MainWindow window;
    centreOnScreen(window);
    if (!options.screenshotFolder.isEmpty())
        return saveScreenshots(window, options);
    window.show();
    if (options.database)
        guard(&window, [&window, &options] { window.connectTo(SchoolConnection::open(*options.database)); });
    return app.exec();
}

} // namespace sabt
