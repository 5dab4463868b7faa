#include "ConnectDialog.h"

#include "AppSettings.h"
#include "SchoolConnection.h"
#include "ServerBrowser.h"
#include "SortedNames.h"
#include "db/Error.h"
#include "schooldb/InputText.h"
#include "widgets/BidiText.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PopupComboWidget.h"
#include "widgets/TitrFont.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace sabt {

namespace {

enum AuthenticationEntry { Integrated = 0, SqlServerLogin = 1 };

QFont pixelFont(const QStringList &families, int pixels, bool bold, bool italic = false)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

ConnectDialog::ConnectDialog(QWidget *parent, ServerLister listServers, ConnectionOpener open)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_listServers(std::move(listServers))
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("TfmMyConnect"));
    setWindowTitle(QStringLiteral("اتصال به پايگاه"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(titrFont(11));
    buildControls();
    fillFromConnection(AppSettings::instance().lastConnection());
}

ConnectDialog::~ConnectDialog()
{
    if (m_databaseListing)
        QApplication::restoreOverrideCursor();
}

std::unique_ptr<SchoolConnection> ConnectDialog::takeConnection()
{
    return std::move(m_connection);
}

std::unique_ptr<SchoolConnection> ConnectDialog::run(QWidget *parent)
{
    ConnectDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return dialog.takeConnection();
}

ConnectDialog::ServerLister ConnectDialog::defaultServerLister()
{
    return [] { return ServerBrowser(AppSettings::instance().serverBrowserAddress()).servers(); };
}

ConnectDialog::ConnectionOpener ConnectDialog::defaultOpener()
{
    return [](const ConnectionSettings &settings) { return SchoolConnection::open(settings); };
}

void ConnectDialog::buildControls()
{
    const QFont labelFont = pixelFont({ QStringLiteral("Tahoma") }, 11, true, true);
    const QFont boxFont = pixelFont({ QStringLiteral("Tahoma") }, 11, true);
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));

    auto *panel = new QFrame(this);
    m_panel = panel;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setMinimumWidth(304);
    auto *grid = new QGridLayout(panel);

    int row = 0;
    auto addLabel = [&](QLabel *&label, const char *name, const QString &text) {
        label = new QLabel(text, panel);
        label->setObjectName(QLatin1String(name));
        label->setFont(labelFont);
        label->setPalette(navy);
        grid->addWidget(label, row, 0);
    };
    auto makeCombo = [&](PopupComboWidget *&combo, const char *name) {
        combo = new PopupComboWidget(panel);
        combo->setObjectName(QLatin1String(name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(10);
        combo->setLayoutDirection(Qt::LeftToRight);
        combo->setFont(boxFont);
        return combo;
    };
    auto addEdit = [&](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setFont(boxFont);
        grid->addWidget(edit, row, 1, 1, 2);
    };

    addLabel(m_lbProvider, "lbProvider", QStringLiteral("نوع پايگاه"));
    m_edProvider = new QComboBox(panel);
    m_edProvider->setObjectName(QStringLiteral("edProvider"));
    m_edProvider->setLayoutDirection(Qt::LeftToRight);
    m_edProvider->setFont(boxFont);
    m_edProvider->addItem(QStringLiteral("SQL Server"), static_cast<int>(Provider::SqlServer));
    m_edProvider->addItem(QStringLiteral("SQLite"), static_cast<int>(Provider::Sqlite));
    grid->addWidget(m_edProvider, row++, 1, 1, 2);

    // The folder button sits beside the server box only while it is shown
    // (SQLite); otherwise the box is as wide as the others.
    addLabel(m_lbServer, "lbServer", QStringLiteral("سرور"));
    m_btBrowse = new QPushButton(QStringLiteral("..."), panel);
    m_btBrowse->setObjectName(QStringLiteral("btBrowse"));
    m_btBrowse->setFixedWidth(28);
    m_btBrowse->setAutoDefault(true);
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(makeCombo(m_edServer, "edServer"), 1);
    serverRow->addWidget(m_btBrowse);
    grid->addLayout(serverRow, row++, 1, 1, 2);

    addLabel(m_lbDatabase, "lbDatabase", QStringLiteral("نام پايگاه"));
    grid->addWidget(makeCombo(m_edDatabase, "edDatabase"), row++, 1, 1, 2);

    addLabel(m_lbPort, "lbPort", QStringLiteral("پورت"));
    addEdit(m_edPort, "edPort");
    // Empty: the default port, or the instance's.
    m_edPort->setPlaceholderText(QStringLiteral("1433"));
    ++row;

    addLabel(m_lbAuthentication, "lbAuthentication", QStringLiteral("نوع ورود"));
    m_edAuthentication = new QComboBox(panel);
    m_edAuthentication->setObjectName(QStringLiteral("edAuthentication"));
    m_edAuthentication->setFont(boxFont);
    m_edAuthentication->insertItem(Integrated, QStringLiteral("يكپارچه (ويندوز)"));
    m_edAuthentication->insertItem(SqlServerLogin, QStringLiteral("كاربر SQL Server"));
    grid->addWidget(m_edAuthentication, row++, 1, 1, 2);

    addLabel(m_lbUserName, "lbUserName", QStringLiteral("نام كاربري"));
    addEdit(m_edUserName, "edUserName");
    ++row;

    addLabel(m_lbPassword, "lbPassword", QStringLiteral("پسورد"));
    addEdit(m_edPassword, "edPassword");
    m_edPassword->setEchoMode(QLineEdit::Password);
    ++row;

    grid->setColumnStretch(1, 1);

    m_btConnect = new QPushButton(QStringLiteral("اتصال"), this);
    m_btConnect->setObjectName(QStringLiteral("btConnect"));
    m_btConnect->setDefault(true);
    m_btCancel = new QPushButton(QStringLiteral("انصراف"), this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter presses the focused button; in a box, the connect button.
    m_btCancel->setAutoDefault(true);

    // Says that an attempt is running; keeps its room when idle, so the
    // dialog does not change size.
    m_lbStatus = new QLabel(this);
    m_lbStatus->setObjectName(QStringLiteral("lbStatus"));
    m_pbConnecting = new QProgressBar(this);
    m_pbConnecting->setObjectName(QStringLiteral("pbConnecting"));
    m_pbConnecting->setRange(0, 0);
    m_pbConnecting->setTextVisible(false);
    m_pbConnecting->setMaximumHeight(12);
    QSizePolicy keepRoom = m_pbConnecting->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_pbConnecting->setSizePolicy(keepRoom);
    m_pbConnecting->hide();
    auto *status = new QHBoxLayout;
    status->addWidget(m_lbStatus);
    status->addWidget(m_pbConnecting, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btConnect);
    buttons->addWidget(m_btCancel);
    buttons->addStretch();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(panel);
    outer->addLayout(status);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(320);

    connect(m_btConnect, &QPushButton::clicked, this, &ConnectDialog::btConnectClick);
    connect(m_btCancel, &QPushButton::clicked, this, &ConnectDialog::reject);
    connect(m_btBrowse, &QPushButton::clicked, this, &ConnectDialog::btBrowseClick);
    connect(m_edServer, &PopupComboWidget::aboutToDropDown, this, &ConnectDialog::edServerDropDown);
    connect(m_edDatabase, &PopupComboWidget::aboutToDropDown, this, &ConnectDialog::edDatabaseDropDown);
    connect(m_edProvider, &QComboBox::currentIndexChanged, this, &ConnectDialog::enableBoxes);
    connect(m_edAuthentication, &QComboBox::currentIndexChanged, this, &ConnectDialog::enableBoxes);
    setTabOrderRightToLeft();
}

// Tab goes as a right-to-left reader reads the dialog: each row from its box
// to the button on its left, the rows downwards, then the buttons from right
// to left. Disabled and hidden controls are passed over.
void ConnectDialog::setTabOrderRightToLeft()
{
    const QList<QWidget *> order = { m_edProvider, m_edServer, m_btBrowse, m_edDatabase, m_edPort,
        m_edAuthentication, m_edUserName, m_edPassword, m_btConnect, m_btCancel };
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

Provider ConnectDialog::provider() const
{
    return static_cast<Provider>(m_edProvider->currentData().toInt());
}

bool ConnectDialog::sqlServerLogin() const
{
    return m_edAuthentication->currentIndex() == SqlServerLogin;
}

void ConnectDialog::fillFromConnection(const ConnectionSettings &settings)
{
    m_retries = retryCount;
    {
        const QSignalBlocker providerBlocker(m_edProvider);
        const QSignalBlocker authenticationBlocker(m_edAuthentication);
        m_edProvider->setCurrentIndex(m_edProvider->findData(static_cast<int>(settings.provider)));
        m_edAuthentication->setCurrentIndex(settings.integratedAuth ? Integrated : SqlServerLogin);
    }
    m_edServer->setEditText(settings.server);
    m_edDatabase->setEditText(settings.database);
    m_edPort->setText(settings.port > 0 ? QString::number(settings.port) : QString());
    m_edUserName->setText(settings.userName);
    m_edPassword->setText(settings.password);
    enableBoxes();
}

// Each box is enabled as the provider and the authentication need it; a
// disabled box is emptied, and its label follows it.
void ConnectDialog::enableBoxes()
{
    const bool sqlServer = provider() == Provider::SqlServer;
    const bool login = sqlServer && sqlServerLogin();
    auto enable = [](QLabel *label, QWidget *box, bool on) {
        label->setEnabled(on);
        box->setEnabled(on);
    };
    enable(m_lbPort, m_edPort, sqlServer);
    enable(m_lbAuthentication, m_edAuthentication, sqlServer);
    enable(m_lbUserName, m_edUserName, login);
    enable(m_lbPassword, m_edPassword, login);
    m_btBrowse->setVisible(!sqlServer);

    if (!sqlServer)
        m_edPort->clear();
    if (!login) {
        m_edUserName->clear();
        m_edPassword->clear();
    }
}

ConnectionSettings ConnectDialog::settingsFromControls()
{
    ConnectionSettings settings = AppSettings::instance().newConnection();
    settings.provider = provider();
    settings.integratedAuth = !m_edUserName->isEnabled();
    if (m_edUserName->isEnabled()) {
        settings.userName = m_edUserName->text();
        settings.password = m_edPassword->text();
    }
    settings.server = m_edServer->currentText();
    if (m_edPort->isEnabled() && !m_edPort->text().trimmed().isEmpty()) {
        bool ok = false;
        const int port = toAsciiDigits(m_edPort->text().trimmed()).toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            m_edPort->setFocus();
            throw Error(QStringLiteral("پورت بايد عددي از 1 تا 65535 باشد؛ «%1» چنين عددي نيست.")
                            .arg(leftToRight(m_edPort->text())));
        }
        settings.port = port;
    }
    if (m_edDatabase->isEnabled())
        settings.database = m_edDatabase->currentText();
    return settings;
}

// One attempt, off the window's thread. A failure to connect is shown and
// counted; the last allowed failure closes the dialog. A cancelled attempt is
// not counted, and its connection, should it still open, is never used.
void ConnectDialog::connectFromControls()
{
    const ConnectionSettings settings = settingsFromControls();
    showConnecting(true);
    m_attempt = std::make_unique<Attempt>(
        this, [open = m_open, settings] { return open(settings); },
        [this, settings](std::unique_ptr<SchoolConnection> opened) {
            attemptEnded();
            m_connection = std::move(opened);
            ConnectionSettings remembered = settings;
            remembered.password.clear();
            AppSettings::instance().rememberConnection(remembered);
            accept();
        },
        [this](const Error &error) {
            attemptEnded();
            --m_retries;
            showError(this, error);
            if (m_retries <= 0)
                QDialog::reject();
        });
}

void ConnectDialog::attemptEnded()
{
    m_attempt.reset();
    showConnecting(false);
}

void ConnectDialog::reject()
{
    if (!m_attempt) {
        QDialog::reject();
        return;
    }
    attemptEnded();
}

// Closing the window (the system's close, the application quitting) closes
// the dialog even while an attempt runs: the attempt is cancelled first.
void ConnectDialog::closeEvent(QCloseEvent *event)
{
    if (m_attempt)
        attemptEnded();
    QDialog::closeEvent(event);
}

// However the dialog ends, the lists still being fetched are dropped.
void ConnectDialog::done(int result)
{
    m_serverListing.reset();
    if (m_databaseListing)
        databaseListEnded();
    QDialog::done(result);
}

// While connecting the boxes and the connect button are disabled, and the
// cancel button has the focus, so Enter or Esc cancels; afterwards the focus
// is back on the connect button.
void ConnectDialog::showConnecting(bool connecting)
{
    m_panel->setEnabled(!connecting);
    m_btConnect->setEnabled(!connecting);
    m_lbStatus->setText(connecting ? QStringLiteral("در حال اتصال…") : QString());
    m_pbConnecting->setVisible(connecting);
    (connecting ? m_btCancel : m_btConnect)->setFocus();
}

void ConnectDialog::btConnectClick()
{
    if (m_attempt)
        return;
    guard(this, [this] {
        AppSettings::instance().saveServerAndDatabase(m_edServer->chosenText(), m_edDatabase->chosenText());
        connectFromControls();
    });
}

void ConnectDialog::btBrowseClick()
{
    const QString folder = MessageDialogs::chooseFolder(
        this, QStringLiteral("پوشه ای را انتخاب کنید"), m_edServer->currentText());
    if (!folder.isEmpty())
        m_edServer->setEditText(folder);
}

// A list that arrives while its box is dropped down is dropped down again, at
// the size of its new entries.
void ConnectDialog::showListed(PopupComboWidget *box, const QStringList &entries)
{
    const bool open = box->view()->isVisible();
    box->replaceEntries(entries);
    if (!open)
        return;
    const QScopedValueRollback<bool> reshowing(m_reshowing, true);
    box->hidePopup();
    box->showPopup();
}

// The list drops down with the entries it has; the instances found replace
// them when the server browser has answered.
void ConnectDialog::edServerDropDown()
{
    if (provider() != Provider::SqlServer || m_reshowing || m_serverListing)
        return;
    m_serverListing = std::make_unique<Listing>(
        this, [list = m_listServers] { return sortedUniqueIgnoringCase(list()); },
        [this](const QStringList &servers) {
            m_serverListing.reset();
            showListed(m_edServer, servers);
        },
        [this](const Error &error) {
            m_serverListing.reset();
            m_edServer->hidePopup();
            showError(this, error);
        });
}

// Lists the databases of the server in the box through a connection of its
// own; the window's connection is not touched. The busy pointer shows until
// the list has come.
void ConnectDialog::edDatabaseDropDown()
{
    if (m_reshowing || m_databaseListing)
        return;
    guard(this, [this] {
        const ConnectionSettings settings = settingsFromControls();
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_databaseListing = std::make_unique<Listing>(
            this, [settings] { return listDatabases(settings); },
            [this](const QStringList &databases) {
                databaseListEnded();
                showListed(m_edDatabase, databases);
            },
            [this](const Error &error) {
                databaseListEnded();
                m_edDatabase->hidePopup();
                showError(this, error);
            });
    });
}

void ConnectDialog::databaseListEnded()
{
    m_databaseListing.reset();
    QApplication::restoreOverrideCursor();
}

} // namespace sabt
