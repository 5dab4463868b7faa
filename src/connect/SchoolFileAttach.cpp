#include "SchoolFileAttach.h"

#include "db/Error.h"

#include <QFile>

namespace sabt {

namespace {

// Every SQLite database file starts with this header; an empty file is an
// empty database.
bool looksLikeSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("فایل «%1» خوانده نشد: %2").arg(path, file.errorString()));
    if (file.size() == 0)
        return true;
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(header.size()) == header;
}

} // namespace

void attachSchoolFile(db::Connection &connection, const QString &path)
{
    if (!looksLikeSqliteFile(path))
        throw Error(QStringLiteral("فایل «%1» پایگاه داده SQLite نیست.").arg(path));
    try {
        auto attach = connection.prepare(QStringLiteral("ATTACH ? AS dbo"));
        attach->bind(1, path);
        attach->exec();
        connection.execute(QStringLiteral("select count(*) from dbo.sqlite_master"));
    } catch (const Error &error) {
        throw Error(QStringLiteral(
            "فایل «%1» به‌عنوان پایگاه داده SQLite خوانده نشد: %2")
                        .arg(path, error.message()));
    }
    connection.execute(QStringLiteral("PRAGMA dbo.journal_mode=WAL"));
    connection.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
}

} // namespace sabt
