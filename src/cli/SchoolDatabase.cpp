#include "SchoolDatabase.h"

#include "DatabaseArguments.h"
#include "db/DatabaseError.h"
#include "db/Error.h"
#include "schooldb/SchoolKind.h"

#include <QDir>
#include <QFileInfo>

namespace sabt::cli {

std::unique_ptr<SchoolConnection> openSchoolDatabase(ConnectionSettings settings, FileAccess access)
{
    settings.readOnly = access == FileAccess::ReadOnly;
    if (settings.provider == Provider::Sqlite) {
        const QString path = QDir(settings.server).filePath(settings.database);
        const QFileInfo info(path);
        if (!info.exists())
            throw Error(QStringLiteral("پرونده «%1» وجود ندارد.")
                            .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
        if (!info.isFile())
            throw Error(QStringLiteral("«%1» پرونده پايگاه داده نيست.")
                            .arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
        return SchoolConnection::openFile(path, settings.readOnly);
    }
    askPassword(settings);
    try {
        return SchoolConnection::open(settings);
    } catch (const db::DatabaseError &error) {
        // Without -U the driver signs in with the user's own account, which
        // a server that takes SQL Server logins only refuses as if it were
        // not there.
        if (!settings.integratedAuth)
            throw;
        throw Error(QStringLiteral("ورود با حساب كاربري خود شما (بدون -U) ممكن نشد؛ اگر سرور نام كاربر و "
                                   "گذرواژه SQL Server مي خواهد، -U USER بدهيد.\n")
            + error.message());
    }
}

void refuseCompanion(const SchoolConnection &connection)
{
    if (isCompanionDatabase(connection.databaseName()))
        throw Error(
            QStringLiteral("«%1» پايگاه داده همراه است و دانش آموزان مدرسه در آن نيستند؛ اين فرمان را بر "
                           "پايگاه داده مدرسه اجرا كنيد.")
                .arg(connection.databaseName()));
}

} // namespace sabt::cli
