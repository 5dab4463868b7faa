#include "LocalReferenceFile.h"

#include "app/PrivateFolder.h"
#include "db/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sabt {

namespace {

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
    if (!folder.isEmpty() && !installed && QFileInfo(folder).isWritable())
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
