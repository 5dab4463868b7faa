/*
 * Replaces a file's contents in steps whose order matters: create a new neighbour file, write and
 * sync it, close it, then rename it over the target, with failures thrown through fail().
 */
#include "FileReplace.h"

#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sabt {

namespace {

[[noreturn]] void fail(const QString &path, const QString &why)
{
    throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
}

bool syncToDisk(QFile &file)
{
    // Qt's own buffer has to reach the system first, since the sync below covers only what the
    // system already holds.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}

std::filesystem::path fileSystemPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    // NewOnly creates the file or fails: a name that exists, as a file or as
    // a link, is never opened.
    QFile temporary;
    for (int attempt = 0; attempt < 100 && !temporary.isOpen(); ++attempt) {
        // For 12.jpg and the number 0x1a2b the name is .12.jpg.00001a2b.sabt.
        temporary.setFileName(
            target.dir().filePath(QStringLiteral(".%1.%2.sabt")
                                      .arg(target.fileName())
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        // A failed open whose name exists is a clash, and the loop draws another number. Without
        // such a file the cause lies elsewhere, so the error is final.
        if (!temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !temporary.exists())
            fail(path, temporary.errorString());
    }
    if (!temporary.isOpen())
        fail(path, temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !syncToDisk(temporary)) {
        // Taken before remove(), which can change the error text.
        const QString why = temporary.errorString();
        temporary.remove();
        fail(path, why);
    }
    temporary.close();
    std::error_code error;
    // Unlike QFile::rename(), this replaces an existing target. The error_code form does not throw
    // on failure, so the new file can be removed first.
    std::filesystem::rename(fileSystemPath(temporary.fileName()), fileSystemPath(path), error);
    if (error) {
        temporary.remove();
        fail(path, QString::fromLocal8Bit(error.message()));
    }
}

} // namespace sabt
