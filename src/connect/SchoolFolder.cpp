#include "SchoolFolder.h"

#include "SortedNames.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>

namespace sabt {

namespace {

const QStringList &extensions()
{
    static const QStringList list { QStringLiteral("sqlite"), QStringLiteral("sqlite3"),
        QStringLiteral("db") };
    return list;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

SchoolFolder::SchoolFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty())
        throw Error(QStringLiteral("پوشه پایگاه‌های SQLite مشخص نشده است."));
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    if (!info.isDir())
        throw Error(QStringLiteral("پوشه «%1» وجود ندارد.").arg(QDir::toNativeSeparators(m_folder)));
}

QString SchoolFolder::databaseNameOf(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (!extensions().contains(suffix, Qt::CaseInsensitive) || fileName.size() == suffix.size() + 1)
        return {};
    return fileName.chopped(suffix.size() + 1);
}

QStringList SchoolFolder::databaseFiles() const
{
    QStringList files;
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::Readable, QDir::Name)) {
        if (!databaseNameOf(name).isEmpty())
            files << name;
    }
    return files;
}

QString SchoolFolder::findFile(const QString &database) const
{
    if (!isPlainFileName(database))
        throw Error(QStringLiteral("نام پایگاه «%1» باید نام یک فایل در پوشه «%2» باشد، نه یک مسیر.")
                        .arg(database, QDir::toNativeSeparators(m_folder)));

    QStringList candidates;
    if (!databaseNameOf(database).isEmpty())
        candidates << database;
    for (const QString &extension : extensions())
        candidates << database + QLatin1Char('.') + extension;

    // The folder's own spelling of the name, the exact one first: on Windows
    // a name typed in another case opens the file as well, and the name it
    // is known by must still be the file's.
    const QDir dir(m_folder);
    const QStringList files = databaseFiles();
    for (const Qt::CaseSensitivity sensitivity : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        for (const QString &candidate : candidates) {
            for (const QString &file : files) {
                if (file.compare(candidate, sensitivity) == 0)
                    return dir.filePath(file);
            }
        }
    }
    for (const QString &candidate : candidates) {
        if (QFileInfo(dir.filePath(candidate)).isFile())
            return dir.filePath(candidate);
    }
    throw Error(QStringLiteral("پایگاه «%1» در پوشه «%2» پیدا نشد (فایلی با پسوند .sqlite، .sqlite3 یا .db).")
                    .arg(database, QDir::toNativeSeparators(m_folder)));
}

QStringList SchoolFolder::databaseNames() const
{
    QStringList names;
    for (const QString &file : databaseFiles())
        names << databaseNameOf(file);
    return sortedUniqueIgnoringCase(names);
}

} // namespace sabt
