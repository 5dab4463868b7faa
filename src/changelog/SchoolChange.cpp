/*
 * Starts a change record from the connection's server and database names, leaving the other fields
 * at their defaults.
 */
#include "SchoolChange.h"

#include "connect/SchoolConnection.h"

namespace sabt {

ChangeRecord schoolChange(const SchoolConnection &connection, const QString &operation, QJsonObject inputs)
{
    ChangeRecord record;
    record.operation = operation;
    record.server = connection.serverName();
    record.database = connection.databaseName();
    record.inputs = std::move(inputs);
    return record;
}

} // namespace sabt
