#include "WindowDriver.h"

#include "app/MainWindow.h"
#include "connect/AppSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace sabt::test {

void whenConnectDialogShows(std::function<void(QWidget *dialog)> answer)
{
    QTimer::singleShot(0, qApp, [answer = std::move(answer)] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QLatin1String("TfmMyConnect"))
            qFatal("the connection dialog is not shown");
        answer(dialog);
    });
}

void fillConnectDialog(QWidget *dialog, const QString &folder, const QString &database)
{
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    settings.server = folder;
    settings.database = database;
    fillConnectDialog(dialog, settings);
}

void fillConnectDialog(QWidget *dialog, const ConnectionSettings &settings)
{
    const bool sqlite = settings.provider == Provider::Sqlite;
    auto *provider = dialog->findChild<QComboBox *>(QStringLiteral("edProvider"));
    provider->setCurrentIndex(
        provider->findText(sqlite ? QStringLiteral("SQLite") : QStringLiteral("SQL Server")));
    dialog->findChild<QComboBox *>(QStringLiteral("edServer"))->setEditText(settings.server);
    if (!sqlite) {
        // The driver the server is reached with, as a user sets it.
        ConnectionSettings defaults = AppSettings::instance().newConnection();
        defaults.odbcDriver = settings.odbcDriver;
        AppSettings::instance().setConnectionDefaults(defaults);
        dialog->findChild<QLineEdit *>(QStringLiteral("edPort"))
            ->setText(settings.port > 0 ? QString::number(settings.port) : QString());
        dialog->findChild<QComboBox *>(QStringLiteral("edAuthentication"))
            ->setCurrentIndex(settings.integratedAuth ? 0 : 1);
        dialog->findChild<QLineEdit *>(QStringLiteral("edUserName"))->setText(settings.userName);
        dialog->findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(settings.password);
    }
    dialog->findChild<QComboBox *>(QStringLiteral("edDatabase"))->setEditText(settings.database);
}

void connectThroughDialog(MainWindow &window, const QString &folder, const QString &database)
{
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    settings.server = folder;
    settings.database = database;
    connectThroughDialog(window, settings);
}

void connectThroughDialog(MainWindow &window, const ConnectionSettings &settings)
{
    whenConnectDialogShows([settings](QWidget *dialog) {
        fillConnectDialog(dialog, settings);
        dialog->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    });
    window.findChild<QPushButton *>(QStringLiteral("connectbtn"))->click();
}

} // namespace sabt::test
