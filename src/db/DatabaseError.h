#pragma once

#include "Error.h"

namespace sabt::db {

// A failure the database driver reported, with its SQLSTATE ("28000", "HYT00",
// ...; empty when the driver gave none). It reads as a plain Persian sentence
// for its SQLSTATE on the first line and the driver's text beneath it, without
// the bracketed names of the driver manager, driver and server that the text
// begins with ("[unixODBC][FreeTDS][SQL Server]"). The log text keeps those
// names.
class DatabaseError : public Error {
public:
    DatabaseError(const QString &sqlState, const QString &driverMessage);

    const QString &sqlState() const { return m_sqlState; }

    // The Persian sentence for that SQLSTATE: its own where the program has
    // one, else its class's (the first two characters), else a general one.
    static QString explanation(const QString &sqlState);

    // The driver's text without the bracketed names at the start of each line.
    static QString withoutDriverNames(const QString &driverMessage);

private:
    QString m_sqlState;
};

} // namespace sabt::db
