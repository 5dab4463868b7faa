#pragma once

#include "BackgroundCall.h"
#include "ConnectionSettings.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sabt {

class PopupComboWidget;
class SchoolConnection;

// The connection dialog: the user chooses the provider, the server (a folder
// for SQLite), the authentication and the school database. Opens with the
// last successful connection; allows three failed attempts.
//
// The connection, the server list and the database list are opened off the
// window's thread: the dialog says that it is connecting, the window goes on
// painting, and the cancel button (or Esc) ends the attempt at once. A
// cancelled attempt is not counted; its thread finishes on its own and closes
// what it opened.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    // The SQL Server instances ("HOST\INSTANCE") the server list offers.
    using ServerLister = std::function<QStringList()>;
    // Opens the connection the settings name (SchoolConnection::open).
    using ConnectionOpener = std::function<std::unique_ptr<SchoolConnection>(const ConnectionSettings &)>;

    static constexpr int retryCount = 3;

    explicit ConnectDialog(QWidget *parent = nullptr, ServerLister listServers = defaultServerLister(),
        ConnectionOpener open = defaultOpener());
    ~ConnectDialog() override;

    // Whether a connection attempt is running.
    bool isConnecting() const { return m_attempt != nullptr; }

    // While an attempt runs, cancels it and the dialog stays; otherwise closes
    // the dialog with Cancel.
    void reject() override;
    void done(int result) override;

    // The connection the dialog opened; null unless it ended with OK.
    std::unique_ptr<SchoolConnection> takeConnection();

    // Shows a new dialog modally; the opened connection, or null when the
    // user cancelled or the third attempt failed.
    static std::unique_ptr<SchoolConnection> run(QWidget *parent);

    static ServerLister defaultServerLister();
    static ConnectionOpener defaultOpener();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    using Attempt = BackgroundCall<std::unique_ptr<SchoolConnection>>;
    using Listing = BackgroundCall<QStringList>;

    void buildControls();
    void setTabOrderRightToLeft();
    void fillFromConnection(const ConnectionSettings &settings);
    void enableBoxes();
    ConnectionSettings settingsFromControls();
    void connectFromControls();
    void attemptEnded();
    void showConnecting(bool connecting);
    void showListed(PopupComboWidget *box, const QStringList &entries);
    void databaseListEnded();

    void btConnectClick();
    void btBrowseClick();
    void edServerDropDown();
    void edDatabaseDropDown();

    Provider provider() const;
    bool sqlServerLogin() const;

    ServerLister m_listServers;
    ConnectionOpener m_open;
    int m_retries = retryCount;
    std::unique_ptr<SchoolConnection> m_connection;
    std::unique_ptr<Attempt> m_attempt;
    std::unique_ptr<Listing> m_serverListing;
    std::unique_ptr<Listing> m_databaseListing;
    // Set while a list that has just arrived is shown again at its new size.
    bool m_reshowing = false;

    QWidget *m_panel = nullptr;
    QLabel *m_lbProvider = nullptr;
    QComboBox *m_edProvider = nullptr;
    QLabel *m_lbServer = nullptr;
    PopupComboWidget *m_edServer = nullptr;
    QPushButton *m_btBrowse = nullptr;
    QLabel *m_lbDatabase = nullptr;
    PopupComboWidget *m_edDatabase = nullptr;
    QLabel *m_lbPort = nullptr;
    QLineEdit *m_edPort = nullptr;
    QLabel *m_lbAuthentication = nullptr;
    QComboBox *m_edAuthentication = nullptr;
    QLabel *m_lbUserName = nullptr;
    QLineEdit *m_edUserName = nullptr;
    QLabel *m_lbPassword = nullptr;
    QLineEdit *m_edPassword = nullptr;
    QLabel *m_lbStatus = nullptr;
    QProgressBar *m_pbConnecting = nullptr;
    QPushButton *m_btConnect = nullptr;
    QPushButton *m_btCancel = nullptr;
};

} // namespace sabt
