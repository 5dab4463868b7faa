#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

// Runs the command args[0] on the fixture's database, as a user would: the
// database arguments (--db FILE, or -S SERVER -d DATABASE -U USER with the
// password in SABT_PASSWORD) after the command's name, then the rest of
// args; home is the user's home and data folder, where the change log goes.
SabtRun runSabtOn(SchoolFixture &fixture, const QStringList &args, const QString &home);

// Adds the column "provider" to the current _data table and a row for each
// school provider the command line reaches: a SQLite file, and the test
// server when one is set.
void addCommandLineProviderRows();

} // namespace sabt::test
