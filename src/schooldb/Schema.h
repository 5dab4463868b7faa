#pragma once

#include "Dialect.h"

#include <QString>

namespace sabt::db {
class Connection;
}

namespace sabt {

// The school database families and the companion layout.
enum class Family { Niro, Rahnamaee, Tosifi, Companion };

// Parses "niro", "rahnamaee", "tosifi" or "companion"; throws sabt::Error.
Family familyFromName(const QString &name);

// The statements that create every table of the family, in the dialect
// (a T-SQL script for SQL Server, a SQLite script otherwise).
QString schemaScript(Family family, const Dialect &dialect);

// Creates the family's tables on an open connection, in one transaction.
// On SQLite the tables go into the schema the connection names "dbo" when it
// has one, else into main.
void createSchema(db::Connection &connection, Family family, const Dialect &dialect);

} // namespace sabt
