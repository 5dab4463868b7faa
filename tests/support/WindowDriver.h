#pragma once

#include "connect/ConnectionSettings.h"

#include <QString>
#include <functional>

class QWidget;

namespace sabt {
class MainWindow;
}

namespace sabt::test {

// Runs answer on the connection dialog as soon as it is shown modally (call
// it before the click that opens the dialog).
void whenConnectDialogShows(std::function<void(QWidget *dialog)> answer);

// Fills an open connection dialog for the SQLite database in folder.
void fillConnectDialog(QWidget *dialog, const QString &folder, const QString &database);

// Fills an open connection dialog as the settings say: the SQLite folder and
// database, or the SQL Server, its port, the login and the database.
void fillConnectDialog(QWidget *dialog, const ConnectionSettings &settings);

// Presses the window's connect button and connects through the dialog to the
// SQLite school database database (a file name without extension) in folder.
void connectThroughDialog(MainWindow &window, const QString &folder, const QString &database);
// The same for the database the settings name, on either provider.
void connectThroughDialog(MainWindow &window, const ConnectionSettings &settings);

} // namespace sabt::test
