#include "RunSabt.h"

#include "SchoolFixture.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace sabt::test {

SabtRun runSabt(
    const QStringList &args, const QProcessEnvironment &environment, const QString &workingDirectory)
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("SABT_BINARY"), args);
    SabtRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

SabtRun runSabtOn(SchoolFixture &fixture, const QStringList &args, const QString &home)
{
    QStringList all = args.mid(0, 1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    if (fixture.onServer()) {
        const ConnectionSettings s = fixture.database().settings();
        all << QStringLiteral("-S") << QStringLiteral("%1,%2").arg(s.server).arg(s.port)
            << QStringLiteral("-d") << fixture.database().serverName() << QStringLiteral("-U") << s.userName;
        environment.insert(QStringLiteral("SABT_PASSWORD"), s.password);
    } else {
        all << QStringLiteral("--db") << fixture.database().filePath();
    }
    all << args.mid(1);
    return runSabt(all, environment);
}

void addCommandLineProviderRows()
{
    QTest::addColumn<QString>("provider");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    if (hasTestServer())
        QTest::newRow("mssql") << QStringLiteral("mssql");
}

} // namespace sabt::test
