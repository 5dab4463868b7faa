#include "LocalReferenceFile.h"

#include "changelog/PrivateFolder.h"
#include "db/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
// Qt's switch for reading a file's access rights from its NTFS permissions.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;
#endif

namespace sabt {

namespace {

// Whether this account may write into the folder. On Windows Qt looks only at
// the read-only attribute unless told to read the folder's permissions; a
// program folder under Program Files has no such attribute, and yet only an
// administrator may write there.
bool folderIsWritable(const QString &folder)
{
#ifdef Q_OS_WIN
    ++qt_ntfs_permission_lookup;
    const bool writable = QFileInfo(folder).isWritable();
    --qt_ntfs_permission_lookup;
    return writable;
#else
    return QFileInfo(folder).isWritable();
#endif
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

Error cannotOpen(const QString &path)
{
    return Error(QStringLiteral("Cannot open \"%1\" database file").arg(shown(path)));
}

void create(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolder(folder))
        throw Error(QStringLiteral("پرونده «%1» ساخته نشد: پوشه «%2» را نمي توان ساخت.")
                        .arg(shown(path), QDir::toNativeSeparators(folder)));
    try {
        db::SqliteConnection created(path, true);
    } catch (const Error &error) {
        throw Error(QStringLiteral("پرونده «%1» ساخته نشد: %2").arg(shown(path), error.message()));
    }
}

} // namespace

QString LocalReferenceFile::defaultPath()
{
    return defaultPathFor(QCoreApplication::applicationDirPath());
}

QString LocalReferenceFile::defaultPathFor(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(programFolder);
    const bool installed = folder.startsWith(QLatin1String("/usr/"));
    if (!folder.isEmpty() && !installed && folderIsWritable(folder))
        return QDir(folder).filePath(fileName());
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(fileName());
}

std::unique_ptr<db::SqliteConnection> LocalReferenceFile::open(const QString &path)
{
    if (!QFileInfo::exists(path))
        create(path);
    try {
        auto connection = std::make_unique<db::SqliteConnection>(path);
        // SQLite opens lazily: reading the schema is what tells a database.
        auto check = connection->prepare(QStringLiteral("PRAGMA schema_version"));
        check->next();
        return connection;
    } catch (const Error &) {
        throw cannotOpen(path);
    }
}

} // namespace sabt
