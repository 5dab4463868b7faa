#pragma once

#include "connect/SchoolFileAttach.h"

#include <QString>

namespace sabt {

namespace db {
class Connection;
}

// The schema a SQLite school connection attaches the local reference file
// as, while a copy or a restore works over whole tables.
inline const QString &referenceSchema()
{
    static const QString name = QStringLiteral("sabt_reference");
    return name;
}

// The local reference file at path attached to a SQLite school connection
// while it lives: read-only for a restore, writable for a copy. Made and
// ended outside any transaction (SQLite attaches between them); the file
// must exist. attached() is false when the file could not be attached: the
// work then goes row by row.
class ReferenceAttachment {
public:
    ReferenceAttachment(db::Connection &db, const QString &path, FileAccess access);
    ~ReferenceAttachment();
    ReferenceAttachment(const ReferenceAttachment &) = delete;
    ReferenceAttachment &operator=(const ReferenceAttachment &) = delete;

    bool attached() const { return m_attached; }

private:
    db::Connection &m_db;
    bool m_attached = false;
};

} // namespace sabt
