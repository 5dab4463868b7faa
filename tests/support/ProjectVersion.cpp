#include "ProjectVersion.h"

#include <QFile>
#include <QRegularExpression>

namespace sabt::test {

QString projectVersion()
{
    QFile build(qEnvironmentVariable("SABT_SOURCE_DIR") + QStringLiteral("/CMakeLists.txt"));
    if (!build.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression project(QStringLiteral(R"(project\(sabt\s+VERSION\s+(\d+\.\d+\.\d+))"));
    return project.match(QString::fromUtf8(build.readAll())).captured(1);
}

} // namespace sabt::test
