#pragma once

#include "connect/ConnectionSettings.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace sabt::test {

class SchoolFixture;

// What the built program (SABT_BINARY) did: its exit status (-1 when it did
// not end normally within two minutes) and its output.
struct SabtRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the built program as a user would, with that environment and working
// folder (the test's own when empty).
SabtRun runSabt(const QStringList &args,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
    const QString &workingDirectory = QString());

// The program's settings for a run with that home: the folder
// SABT_SETTINGS_DIR names.
QString settingsFolder(const QString &home);
// Changes the driver and timeouts every connection of such a run starts from.
void configureConnections(const QString &home, const std::function<void(ConnectionSettings &)> &change);

// Runs the command args[0] on the fixture's database, as a user would: the
// database arguments (--db FILE, or -S SERVER -d DATABASE -U USER with the
// password in SABT_PASSWORD, the test server's ODBC driver set in the
// settings) after the command's name, then the rest of args; home is the
// user's home and data folder, where the change log goes, and holds the
// program's settings (settingsFolder()).
SabtRun runSabtOn(SchoolFixture &fixture, const QStringList &args, const QString &home);

// Adds the column "provider" to the current _data table and a row for each
// school provider the command line reaches: a SQLite file, and the test
// server when one is set.
void addCommandLineProviderRows();

} // namespace sabt::test
