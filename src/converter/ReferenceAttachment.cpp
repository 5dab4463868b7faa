#include "ReferenceAttachment.h"

#include "connect/SchoolFileAttach.h"
#include "db/Connection.h"

namespace sabt {

ReferenceAttachment::ReferenceAttachment(db::Connection &db, const QString &path, FileAccess access)
    : m_db(db)
{
    if (path.isEmpty())
        return;
    try {
        auto attach = db.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + referenceSchema());
        attach->bind(1, sqliteFileUri(path, access));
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
