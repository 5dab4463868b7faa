/*
 * Switches identity inserts on for a table and off again in the destructor; when on is false,
 * m_connection stays null and neither statement runs.
 */
#include "IdentityInsert.h"

#include "connect/SchoolConnection.h"
#include "db/Connection.h"

namespace sabt {

IdentityInsert::IdentityInsert(SchoolConnection &connection, const QString &table, bool on)
    : m_connection(on ? &connection : nullptr)
    , m_table(table)
{
    if (m_connection)
        m_connection->db().execute(QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(m_table));
}

IdentityInsert::~IdentityInsert()
{
    if (!m_connection)
        return;
    // An exception leaving a destructor would end the program.
    try {
        m_connection->db().execute(QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(m_table));
    } catch (...) {
        // A closed session takes the setting with it.
    }
}

} // namespace sabt
