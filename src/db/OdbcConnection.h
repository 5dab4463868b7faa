#pragma once

#include "Connection.h"

#include <QStringList>

namespace sabt::db {

// A connection through ODBC's wide-character API. Text is bound and read as
// UTF-16, so Persian letters reach the server unchanged whatever the driver's
// 8-bit character set. Each fetched row is read whole, so columns can be read
// by name in any order. A connection has one active statement: when another
// statement runs, or a transaction begins or ends, while a statement still has
// results open, those results are first read into memory, and the statement
// goes on reading them from there.
//
// A statement with no bound values goes to the server as plain text, so a
// temporary table it creates lasts as long as the connection. One with bound
// values is prepared; on SQL Server a temporary table created inside it is
// gone when it ends. FreeTDS drops the first result set of a plain text of
// several statements when it has no rows, so a batch whose results are read
// by their place is sent with a bound value.
//
// Prepared statements are kept for reuse (see Connection::prepare()); a
// statement without bound values is not prepared, so nothing is kept for it.
// On SQL Server a kept statement keeps its values bound as well, so that a
// run with values of the same types sends the server only the values (see
// odbc::Parameters).
// Every statement waits for the server at most queryTimeoutSeconds (0: no
// limit), then fails with SQLSTATE HYT00.
class OdbcConnection : public Connection {
public:
    static constexpr int defaultQueryTimeoutSeconds = 30;

    // connectionString: a complete ODBC connection string (DRIVER=...;...).
    OdbcConnection(const QString &connectionString, int loginTimeoutSeconds,
        int queryTimeoutSeconds = defaultQueryTimeoutSeconds);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    std::unique_ptr<Statement> prepare(const QString &sql) override;
    std::int64_t statementsCompiled() const override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    bool isOpen() const override;

    // One value of a connection string, braced when it needs to be:
    // "a;b" -> "{a;b}", "x}y" -> "{x}}y}".
    static QString escapeValue(const QString &value);

    // The names of the ODBC drivers the driver manager knows, in its order;
    // empty when it cannot be asked.
    static QStringList installedDrivers();

private:
    void endTransaction(short completionType);
    // Ends the session: the server rolls back what it holds open.
    void close();

    struct Handles;
    std::unique_ptr<Handles> m_handles;
    bool m_inTransaction = false;
};

} // namespace sabt::db
