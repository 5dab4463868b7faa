#pragma once

#include "Error.h"

namespace sabt::db {

// A failure the database driver reported, with its SQLSTATE ("28000", "HYT00",
// ...; empty when the driver gave none). Failures the user can act on (a
// refused login, no server, a dropped connection, a deadlock, a timeout) read
// as a plain Persian sentence on the first line, the driver's text beneath it;
// any other failure reads as the driver's text alone.
class DatabaseError : public Error {
public:
    DatabaseError(const QString &sqlState, const QString &driverMessage);

    const QString &sqlState() const { return m_sqlState; }

    // The Persian sentence for that SQLSTATE, or an empty text.
    static QString explanation(const QString &sqlState);

private:
    QString m_sqlState;
};

} // namespace sabt::db
