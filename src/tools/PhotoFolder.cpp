#include "PhotoFolder.h"

#include "db/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace sabt {

namespace {

void requireFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("پوشه «%1» وجود ندارد.").arg(QDir::toNativeSeparators(folder)));
}

} // namespace

void requireReadableFolder(const QString &folder)
{
    requireFolder(folder);
    if (!QDir(folder).isReadable())
        throw Error(QStringLiteral("پوشه «%1» خوانده نمي شود.").arg(QDir::toNativeSeparators(folder)));
}

void requireWritableFolder(const QString &folder)
{
    requireFolder(folder);
    // The permission bits do not tell (an administrator, a network share, a
    // read-only disk): a file made and removed again does.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".sabt-XXXXXX")));
    if (!probe.open())
        throw Error(QStringLiteral("در پوشه «%1» نمي توان نوشت.").arg(QDir::toNativeSeparators(folder)));
}

} // namespace sabt
