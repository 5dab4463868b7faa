#include "ReferenceAttachment.h"

#include "db/Connection.h"

#include <QFileInfo>
#include <QUrl>

namespace sabt {

namespace {

// The file as an SQLite URI, every character that means something in a URI
// escaped; neither mode creates a file.
QString fileUri(const QString &path, ReferenceAttachment::Access access)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(access == ReferenceAttachment::Access::ReadOnly ? QStringLiteral("mode=ro")
                                                                 : QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ReferenceAttachment::ReferenceAttachment(db::Connection &db, const QString &path, Access access)
    : m_db(db)
{
    if (path.isEmpty())
        return;
    try {
        auto attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + referenceSchema());
        attach->bind(1, fileUri(path, access));
        attach->exec();
        m_attached = true;
    } catch (const std::exception &) {
        // The work goes row by row.
    }
}

ReferenceAttachment::~ReferenceAttachment()
{
    if (!m_attached)
        return;
    try {
        m_db.execute(QStringLiteral("DETACH DATABASE ") + referenceSchema());
    } catch (...) {
        // The connection keeps the file attached until it closes.
    }
}

} // namespace sabt
