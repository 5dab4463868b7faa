#include "RunSabt.h"

#include <QProcess>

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

} // namespace sabt::test
