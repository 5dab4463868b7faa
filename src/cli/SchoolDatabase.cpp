#include "SchoolDatabase.h"

#include "DatabaseArguments.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>

namespace sabt::cli {

std::unique_ptr<SchoolConnection> openSchoolDatabase(ConnectionSettings settings)
{
    if (settings.provider == Provider::Sqlite) {
        const QString path = QDir(settings.server).filePath(settings.database);
        const QFileInfo info(path);
        if (!info.exists())
            throw Error(QStringLiteral("پرونده «%1» وجود ندارد.")
                            .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
        if (!info.isFile())
            throw Error(QStringLiteral("«%1» پرونده پايگاه داده نيست.")
                            .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
        return SchoolConnection::openFile(path);
    }
    askPassword(settings);
    return SchoolConnection::open(settings);
}

} // namespace sabt::cli
