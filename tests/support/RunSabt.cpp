#include "RunSabt.h"

#include "SchoolFixture.h"
#include "connect/AppSettings.h"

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

QString settingsFolder(const QString &home)
{
    return QDir(home).filePath(QStringLiteral("settings"));
}

void configureConnections(const QString &home, const std::function<void(ConnectionSettings &)> &change)
{
    const QString before = AppSettings::testStore();
    AppSettings::useTestStore(settingsFolder(home));
    ConnectionSettings defaults = AppSettings::instance().newConnection();
    change(defaults);
    AppSettings::instance().setConnectionDefaults(defaults);
    AppSettings::useTestStore(before);
}

SabtRun runSabtOn(SchoolFixture &fixture, const QStringList &args, const QString &home)
{
    QStringList all = args.mid(0, 1);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QString::fromLatin1(AppSettings::settingsFolderVariable), settingsFolder(home));
    if (fixture.onServer()) {
        const ConnectionSettings s = fixture.database().settings();
        // The driver the test server is reached with, as a user sets it.
        configureConnections(
            home, [&s](ConnectionSettings &defaults) { defaults.odbcDriver = s.odbcDriver; });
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
