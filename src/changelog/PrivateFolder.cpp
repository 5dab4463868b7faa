/*
 * Creates a folder for its owner alone, leaving a folder that already exists as it is.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFileInfo>

namespace sabt {

bool makePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (folder.isEmpty() || !QDir().mkpath(info.absolutePath()))
        return false;
    // mkdir fails if another process made the folder since the first check, hence the second look.
    return QDir().mkdir(info.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        || QFileInfo(folder).isDir();
}

} // namespace sabt
