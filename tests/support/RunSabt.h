#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace sabt::test {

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

} // namespace sabt::test
