#include "SchoolFileAttach.h"

#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace sabt {

namespace {

// Every SQLite database file starts with this header. An empty file is no
// school database either (SQLite would make it an empty database).
bool looksLikeSqliteFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("فایل «%1» خوانده نشد: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(header.size()) == header;
}

} // namespace

QString sqliteFileUri(const QString &path, FileAccess access)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(access == FileAccess::ReadOnly ? QStringLiteral("mode=ro") : QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

void attachSchoolFile(db::Connection &connection, const QString &path, FileAccess access)
{
    if (!looksLikeSqliteFile(path))
        throw Error(QStringLiteral("فایل «%1» پایگاه داده مدرسه نیست: پایگاه داده SQLite نیست.")
                        .arg(QDir::toNativeSeparators(path)));
    try {
        auto attach = connection.prepare(QStringLiteral("ATTACH ? AS dbo"));
        attach->bind(1, sqliteFileUri(path, access));
        attach->exec();
        connection.execute(QStringLiteral("select count(*) from dbo.sqlite_master"));
    } catch (const Error &error) {
        throw Error(QStringLiteral(
            "فایل «%1» به‌عنوان پایگاه داده SQLite خوانده نشد: %2")
                        .arg(QDir::toNativeSeparators(path), error.message()));
    }
    connection.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A page cache of up to 64 MiB (SQLite's own is 2 MiB), taken as pages
    // are read: set-based work over a large school file (national codes,
    // a restore) then reads and writes each page once instead of again in
    // every set.
    connection.execute(QStringLiteral("PRAGMA dbo.cache_size=-65536"));
}

} // namespace sabt
