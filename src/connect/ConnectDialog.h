#pragma once

#include "ConnectionSettings.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sabt {

class PopupComboWidget;
class SchoolConnection;

// The connection dialog: the user chooses the provider, the server (a folder
// for SQLite), the authentication and the school database. Opens with the
// last successful connection; allows three failed attempts.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    // The SQL Server instances ("HOST\INSTANCE") the server list offers.
    using ServerLister = std::function<QStringList()>;

    static constexpr int retryCount = 3;

    explicit ConnectDialog(QWidget *parent = nullptr, ServerLister listServers = defaultServerLister());
    ~ConnectDialog() override;

    // The connection the dialog opened; null unless it ended with OK.
    std::unique_ptr<SchoolConnection> takeConnection();

    // Shows a new dialog modally; the opened connection, or null when the
    // user cancelled or the third attempt failed.
    static std::unique_ptr<SchoolConnection> run(QWidget *parent);

    static ServerLister defaultServerLister();

private:
    void buildControls();
    void fillFromConnection(const ConnectionSettings &settings);
    void enableBoxes();
    ConnectionSettings settingsFromControls();
    void connectFromControls();

    void btConnectClick();
    void btBrowseClick();
    void edServerDropDown();
    void edDatabaseDropDown();

    Provider provider() const;
    bool sqlServerLogin() const;

    ServerLister m_listServers;
    int m_retries = retryCount;
    std::unique_ptr<SchoolConnection> m_connection;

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
    QPushButton *m_btConnect = nullptr;
    QPushButton *m_btCancel = nullptr;
};

} // namespace sabt
