#include "MainWindow.h"

#include "OtherFacilitiesTab.h"
#include "changelog/ChangeLog.h"
#include "cli/ProgramVersion.h"
#include "connect/ConnectDialog.h"
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "converter/ConverterTab.h"
#include "corrections/CorrectionsTab.h"
#include "schooldb/CodeLists.h"
#include "students/RegistrationTab.h"
#include "undo/ChangeHistoryDialog.h"
#include "undo/ChangeNotice.h"
#include "undo/UndoOfferWidget.h"
#include "widgets/BidiText.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/KeyboardUseGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/NumberSpinWidget.h"
#include "widgets/ProgramTitle.h"
#include "widgets/TitrFont.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace sabt {

namespace {

struct TabPage {
    const char *name;
    const char *caption;
};

const TabPage tabPages[MainWindow::tabCount] = {
    { "TabSheet1", "ثبت نام و ويرايش دانش آموزان" },
    { "TabSheet2", "ساير امكانات" },
    { "TabSheet3", "اصلاحات" },
    { "converter", "تبدیل گر پایگاه ها" },
};

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_openConnection(&ConnectDialog::run)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(programTitle());
    setLayoutDirection(Qt::RightToLeft);
    setFont(titrFont(11));
    buildControls();
    // The status bar goes below the client area, which keeps its size.
    resize(clientSize.width(), clientSize.height() + statusBar()->sizeHint().height());
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    auto *layout = new QVBoxLayout(m_client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopPanel());

    m_pagectrl = new QTabWidget(m_client);
    m_pagectrl->setObjectName(QStringLiteral("pagectrl"));
    // Square tabs, 26 pixels high: 22 of text, the top border and the
    // margin that lowers the tabs not in front.
    m_pagectrl->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { height: 22px; padding: 0 12px; border: 1px solid palette(mid); border-bottom: none;"
        " background: palette(button); }"
        " QTabBar::tab:selected { background: palette(base); }"
        " QTabBar::tab:!selected { margin-top: 3px; }"));
    for (const TabPage &tab : tabPages) {
        auto *page = new QWidget(m_pagectrl);
        page->setObjectName(QLatin1String(tab.name));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        m_pagectrl->addTab(page, QString::fromUtf8(tab.caption));
    }
    m_pagectrl->setCurrentIndex(0);
    layout->addWidget(m_pagectrl, 1);

    const auto source = [this] { return connection(); };
    auto *registration = new RegistrationTab(source);
    placeInTab(0, registration);
    connect(this, &MainWindow::contextChanged, registration, &RegistrationTab::setContext);
    auto *facilities = new OtherFacilitiesTab(source);
    placeInTab(1, facilities);
    connect(this, &MainWindow::contextChanged, facilities, &OtherFacilitiesTab::setContext);
    connect(facilities, &OtherFacilitiesTab::statusMessage, this, &MainWindow::showStatus);
    auto *corrections = new CorrectionsTab(source);
    placeInTab(2, corrections);
    connect(this, &MainWindow::contextChanged, corrections, &CorrectionsTab::setContext);
    connect(corrections, &CorrectionsTab::statusMessage, this, &MainWindow::showStatus);
    connect(registration, &RegistrationTab::changeLogFailed, this, &MainWindow::showStatus);
    auto *converter = new ConverterTab(source);
    placeInTab(converterTab, converter);
    connect(this, &MainWindow::contextChanged, converter, &ConverterTab::setContext);
    connect(converter, &ConverterTab::statusMessage, this, &MainWindow::showStatus);
    connect(converter, &ConverterTab::busyChanged, this, &MainWindow::setBusy);
    // A tab's result line follows a change: every part showing data reads again.
    ChangeNotice *notice = &ChangeNotice::instance();
    connect(facilities, &OtherFacilitiesTab::statusMessage, notice, &ChangeNotice::announce);
    connect(corrections, &CorrectionsTab::statusMessage, notice, &ChangeNotice::announce);
    connect(converter, &ConverterTab::statusMessage, notice, &ChangeNotice::announce);
    setCentralWidget(m_client);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    auto *undoOffer = new UndoOfferWidget(source, ChangeLog::instance(), statusBar());
    connect(undoOffer, &UndoOfferWidget::statusMessage, this, &MainWindow::showStatus);
    connect(this, &MainWindow::contextChanged, undoOffer, &UndoOfferWidget::readLog);
    statusBar()->addPermanentWidget(undoOffer);
    statusBar()->addPermanentWidget(buildHistoryButton());
    statusBar()->addPermanentWidget(buildAboutButton());
    pressButtonsOnEnter(this);

    setConnected(false);
}

QFrame *MainWindow::buildTopPanel()
{
    auto *panel = new QFrame(m_client);
    panel->setObjectName(QStringLiteral("RzPanel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(89);

    m_connectbtn = new QPushButton(QStringLiteral("اتصال به پايگاه Niro"), panel);
    m_connectbtn->setObjectName(QStringLiteral("connectbtn"));
    m_connectbtn->setMinimumSize(150, 30);
    connect(m_connectbtn, &QPushButton::clicked, this, &MainWindow::connectbtnClick);

    m_schlbl = new QLabel(QStringLiteral("----"), panel);
    m_schlbl->setObjectName(QStringLiteral("schlbl"));
    m_schlbl->setLayoutDirection(Qt::LeftToRight);
    m_schlbl->setAlignment(Qt::AlignCenter);
    m_schlbl->setFont(titrFont(17));

    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->addWidget(m_schlbl, 0, 0, 1, 3);
    grid->addWidget(m_connectbtn, 1, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(buildYearPanel(), 1, 2);
    return panel;
}

// The year and period: "95" and "-96" read together as the year 95-96. The
// five controls only show what the database holds (they are disabled in
// their own right), so the year and period always come from the database.
QFrame *MainWindow::buildYearPanel()
{
    m_salpanel = new QFrame(m_client);
    m_salpanel->setObjectName(QStringLiteral("salpanel"));
    const QFont font = titrFont(15, true);

    auto *lbl7 = new QLabel(QStringLiteral("سالتحصيلي  :"), m_salpanel);
    lbl7->setObjectName(QStringLiteral("lbl7"));

    m_sallbl = new QLabel(leftToRight(QStringLiteral("-96")), m_salpanel);
    m_sallbl->setObjectName(QStringLiteral("sallbl"));
    m_sallbl->setLayoutDirection(Qt::LeftToRight);

    m_SE1 = new NumberSpinWidget(m_salpanel);
    m_SE1->setObjectName(QStringLiteral("SE1"));
    m_SE1->setRange(0, 200);
    m_SE1->setValue(95);
    m_SE1->setLayoutDirection(Qt::LeftToRight);
    connect(m_SE1, &NumberSpinWidget::valueChanged, this, &MainWindow::SE1Change);

    auto *label8 = new QLabel(QStringLiteral("دوره :"), m_salpanel);
    label8->setObjectName(QStringLiteral("Label8"));

    m_doreha = new QComboBox(m_salpanel);
    m_doreha->setObjectName(QStringLiteral("doreha"));
    for (const codes::CodeEntry &entry : codes::period())
        m_doreha->addItem(entry.text, entry.code);
    m_doreha->setCurrentIndex(0);
    connect(m_doreha, &QComboBox::currentIndexChanged, this, &MainWindow::dorehaChange);

    auto *row = new QHBoxLayout(m_salpanel);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *control :
        { static_cast<QWidget *>(lbl7), static_cast<QWidget *>(m_sallbl), static_cast<QWidget *>(m_SE1),
            static_cast<QWidget *>(label8), static_cast<QWidget *>(m_doreha) }) {
        control->setFont(font);
        control->setEnabled(false);
        row->addWidget(control);
    }
    return m_salpanel;
}

// A small button at the end of the status bar: the program's name and version.
QToolButton *MainWindow::buildAboutButton()
{
    auto *about = new QToolButton(statusBar());
    about->setObjectName(QStringLiteral("aboutbtn"));
    about->setText(QStringLiteral("درباره"));
    about->setAutoRaise(true);
    connect(about, &QToolButton::clicked, this, [this] {
        MessageDialogs::showMessage(this, windowTitle() + QStringLiteral("\nsabt ") + programVersion());
    });
    return about;
}

// The change history of the open database, where a change can be undone.
QToolButton *MainWindow::buildHistoryButton()
{
    m_historybtn = new QToolButton(statusBar());
    m_historybtn->setObjectName(QStringLiteral("historybtn"));
    m_historybtn->setText(QStringLiteral("تاريخچه تغييرات"));
    m_historybtn->setAutoRaise(true);
    connect(m_historybtn, &QToolButton::clicked, this, [this] {
        guard(this, [this] {
            auto *history = ChangeHistoryDialog::showFor(
                this, [this] { return connection(); }, ChangeLog::instance());
            connect(history, &ChangeHistoryDialog::statusMessage, this, &MainWindow::showStatus,
                Qt::UniqueConnection);
        });
    });
    return m_historybtn;
}

void MainWindow::showStatus(const QString &message)
{
    statusBar()->showMessage(rightToLeftLine(message));
}

QWidget *MainWindow::tabSheet(int index) const
{
    return m_pagectrl->widget(index);
}

// A tab taller than its page (a larger font, a smaller style's metrics)
// scrolls; its captions are never squeezed below the height they need, and
// the window keeps its size. The scroll area is no stop of its own for Tab:
// it scrolls to the control the focus goes to.
void MainWindow::placeInTab(int index, QWidget *content)
{
    QWidget *page = tabSheet(index);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("%1Scroll").arg(page->objectName()));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    page->layout()->addWidget(scroll);
}

void MainWindow::showTab(int index)
{
    m_pagectrl->setCurrentIndex(index);
}

QWidget *MainWindow::clientArea() const
{
    return m_client;
}

void MainWindow::setConnectionOpener(ConnectionOpener opener)
{
    m_openConnection = std::move(opener);
}

void MainWindow::setConnected(bool connected)
{
    m_pagectrl->setEnabled(connected);
    m_salpanel->setEnabled(connected);
    m_historybtn->setEnabled(connected);
}

// While the converter copies or restores, nothing else can start: the other
// tabs, the connect button and the year panel wait for it.
void MainWindow::setBusy(bool busy)
{
    for (int i = 0; i < tabCount; ++i) {
        if (i != converterTab)
            m_pagectrl->setTabEnabled(i, !busy);
    }
    m_connectbtn->setEnabled(!busy);
    m_salpanel->setEnabled(!busy);
    m_historybtn->setEnabled(!busy && m_connection);
}

// Closes the open database, asks for another and takes it. A cancelled
// dialog ends here silently with the tabs disabled.
void MainWindow::connectbtnClick()
{
    setConnected(false);
    m_connection.reset();
    guard(this, [this] {
        std::unique_ptr<SchoolConnection> opened = m_openConnection(this);
        if (opened)
            connectTo(std::move(opened));
    });
}

SchoolConnection *MainWindow::connection() const
{
    if (m_connection)
        m_connection->reopenIfClosed();
    return m_connection.get();
}

void MainWindow::connectTo(std::unique_ptr<SchoolConnection> connection)
{
    setConnected(false);
    m_connection = std::move(connection);
    try {
        const QScopedValueRollback<bool> connecting(m_connecting, true);
        // The school is shown before the year is read, and stays shown when
        // that fails.
        const DetectedSchool school = detectContext(*m_connection, m_context,
            [this](const DetectedSchool &read) { m_schlbl->setText(read.schoolLabel); });
        if (!school.companion)
            showCurrentYearPeriod();
    } catch (...) {
        // A database the program cannot work with is not kept open.
        m_connection.reset();
        throw;
    }
    setConnected(true);
    announceContext();
}

// The context's year and period, as connecting found them, go into the panel.
void MainWindow::showCurrentYearPeriod()
{
    {
        const QSignalBlocker blocker(m_doreha);
        m_doreha->setCurrentIndex(codes::indexOfCode(codes::period(), m_context.timedore));
    }
    {
        const QSignalBlocker blocker(m_SE1);
        m_SE1->setValue(m_context.timeyear);
    }
    SE1Change();
}

void MainWindow::SE1Change()
{
    m_context.timeyear = m_SE1->value();
    // "-96" isolated, or a right-to-left line shows it as "96-".
    m_sallbl->setText(leftToRight(QLatin1Char('-') + QString::number(m_context.timeyear + 1)));
    announceContext();
}

// No chosen entry (a period code that no entry carries) leaves the period as
// it is.
void MainWindow::dorehaChange()
{
    const QVariant code = m_doreha->currentData();
    if (code.isValid())
        m_context.timedore = code.toInt();
    announceContext();
}

void MainWindow::announceContext()
{
    if (!m_connecting)
        emit contextChanged(m_context);
}

} // namespace sabt
