#include "ConnectDialog.h"

#include "AppSettings.h"
#include "SchoolConnection.h"
#include "ServerBrowser.h"
#include "SortedNames.h"
#include "db/Error.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/PopupComboWidget.h"
#include "widgets/TitrFont.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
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

ConnectDialog::ConnectDialog(QWidget *parent, ServerLister listServers)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_listServers(std::move(listServers))
{
    setObjectName(QStringLiteral("TfmMyConnect"));
    setWindowTitle(QStringLiteral("اتصال به پايگاه"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(titrFont(11));
    buildControls();
    fillFromConnection(AppSettings::instance().lastConnection());
}

ConnectDialog::~ConnectDialog() = default;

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

void ConnectDialog::buildControls()
{
    const QFont labelFont = pixelFont({ QStringLiteral("Tahoma") }, 11, true, true);
    const QFont boxFont = pixelFont({ QStringLiteral("Tahoma") }, 11, true);
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));

    auto *panel = new QFrame(this);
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
    m_btBrowse->setAutoDefault(false);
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
    m_btCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btConnect);
    buttons->addWidget(m_btCancel);
    buttons->addStretch();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(panel);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(320);

    connect(m_btConnect, &QPushButton::clicked, this, &ConnectDialog::btConnectClick);
    connect(m_btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btBrowse, &QPushButton::clicked, this, &ConnectDialog::btBrowseClick);
    connect(m_edServer, &PopupComboWidget::aboutToDropDown, this, &ConnectDialog::edServerDropDown);
    connect(m_edDatabase, &PopupComboWidget::aboutToDropDown, this, &ConnectDialog::edDatabaseDropDown);
    connect(m_edProvider, &QComboBox::currentIndexChanged, this, &ConnectDialog::enableBoxes);
    connect(m_edAuthentication, &QComboBox::currentIndexChanged, this, &ConnectDialog::enableBoxes);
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
    if (m_edPort->isEnabled() && !m_edPort->text().isEmpty()) {
        bool ok = false;
        const int port = m_edPort->text().toInt(&ok);
        if (!ok) {
            m_edPort->setFocus();
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(m_edPort->text()));
        }
        settings.port = port;
    }
    if (m_edDatabase->isEnabled())
        settings.database = m_edDatabase->currentText();
    return settings;
}

// One attempt. A failure to connect is shown and counted; the last allowed
// failure closes the dialog. Any other error is not counted.
void ConnectDialog::connectFromControls()
{
    const ConnectionSettings settings = settingsFromControls();
    try {
        m_connection = SchoolConnection::open(settings);
    } catch (const Error &error) {
        --m_retries;
        showError(this, error);
        if (m_retries <= 0)
            reject();
        return;
    }
    ConnectionSettings remembered = settings;
    remembered.password.clear();
    AppSettings::instance().rememberConnection(remembered);
    accept();
}

void ConnectDialog::btConnectClick()
{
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

void ConnectDialog::edServerDropDown()
{
    if (provider() != Provider::SqlServer)
        return;
    guard(this, [this] { m_edServer->replaceEntries(sortedUniqueIgnoringCase(m_listServers())); });
}

// Lists the databases of the server in the box through a connection of its
// own; the window's connection is not touched.
void ConnectDialog::edDatabaseDropDown()
{
    guard(this, [this] {
        const ConnectionSettings settings = settingsFromControls();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        m_edDatabase->replaceEntries(listDatabases(settings));
    });
}

} // namespace sabt
