#include "WindowDriver.h"

#include "app/MainWindow.h"

#include <QApplication>
#include <QComboBox>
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
    auto *provider = dialog->findChild<QComboBox *>(QStringLiteral("edProvider"));
    provider->setCurrentIndex(provider->findText(QStringLiteral("SQLite")));
    dialog->findChild<QComboBox *>(QStringLiteral("edServer"))->setEditText(folder);
    dialog->findChild<QComboBox *>(QStringLiteral("edDatabase"))->setEditText(database);
}

void connectThroughDialog(MainWindow &window, const QString &folder, const QString &database)
{
    whenConnectDialogShows([folder, database](QWidget *dialog) {
        fillConnectDialog(dialog, folder, database);
        dialog->findChild<QPushButton *>(QStringLiteral("btConnect"))->click();
    });
    window.findChild<QPushButton *>(QStringLiteral("connectbtn"))->click();
}

} // namespace sabt::test
