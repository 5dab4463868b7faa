#pragma once

#include "ChangeRecord.h"

namespace sabt {

class SchoolConnection;

// A record of an operation on the connection's school database: the server
// and database filled from the connection, the outcome Done until the caller
// says otherwise.
ChangeRecord schoolChange(const SchoolConnection &connection, const QString &operation, QJsonObject inputs);

} // namespace sabt
