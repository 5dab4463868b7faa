#pragma once

#include <QString>

namespace sabt {

class SchoolConnection;

// SQL Server takes a value for an identity column only while the session
// allows it, for one table at a time; the setting outlives a rollback, so it
// is taken back however the block ends.
class IdentityInsert {
public:
    // Allows the table's identity values while it lives, when on.
    IdentityInsert(SchoolConnection &connection, const QString &table, bool on);
    ~IdentityInsert();
    IdentityInsert(const IdentityInsert &) = delete;
    IdentityInsert &operator=(const IdentityInsert &) = delete;

private:
    SchoolConnection *m_connection;
    QString m_table;
};

} // namespace sabt
