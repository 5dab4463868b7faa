#pragma once

#include "DatabaseError.h"
#include "OdbcParameters.h"
#include "StatementCache.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace sabt::db::odbc {

// A statement handle that holds a prepared text, kept for reuse with its
// parameters (bound still, unless the text is bound anew at every run).
struct PreparedHandle {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    Parameters parameters;
};

struct FreeHandle {
    void operator()(PreparedHandle &prepared) const { SQLFreeHandle(SQL_HANDLE_STMT, prepared.stmt); }
};

class OdbcStatement;

// The connection's handles, shared with its statements. active is the
// statement whose results are still open on the connection; statements lists
// every statement alive, so that closing the connection can release them;
// prepared keeps the prepared handles of statements gone, for reuse.
struct OdbcLink {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    SQLULEN queryTimeoutSeconds = 0;
    OdbcStatement *active = nullptr;
    std::vector<OdbcStatement *> statements;
    StatementCache<PreparedHandle, FreeHandle> prepared { FreeHandle() };
    std::int64_t compiled = 0;
    // A statement timed out or was cancelled, or the link failed: what the
    // server still runs or holds for this session is not known.
    bool inDoubt = false;
    bool closed = false;
    // The server is SQL Server (or speaks as one): transactions by statement.
    bool sqlServer = false;

    // The error, after noting whether it leaves the session in doubt.
    DatabaseError noted(DatabaseError error)
    {
        static const QStringList doubtful
            = { QStringLiteral("HYT00"), QStringLiteral("HYT01"), QStringLiteral("HY008"),
                  QStringLiteral("08S01"), QStringLiteral("08003"), QStringLiteral("08007") };
        if (doubtful.contains(error.sqlState()))
            inDoubt = true;
        return error;
    }

    // Takes the results of the statement still open on the connection into
    // memory, so that another can run.
    void settle();
    // The connection is closing: every statement lets its handle go, and
    // those kept for reuse are freed.
    void releaseStatements();
};

} // namespace sabt::db::odbc
