#pragma once

#include "Connection.h"

namespace sabt::db {

// A connection through ODBC's wide-character API. Text is bound and read as
// UTF-16, so Persian letters reach the server unchanged whatever the driver's
// 8-bit character set. Each fetched row is read whole, so columns can be read
// by name in any order; a statement's results are read to their end or
// closed before the next statement runs (one active statement per connection).
class OdbcConnection : public Connection {
public:
    // connectionString: a complete ODBC connection string (DRIVER=...;...).
    OdbcConnection(const QString &connectionString, int loginTimeoutSeconds);
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    std::unique_ptr<Statement> prepare(const QString &sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    // One value of a connection string, braced when it needs to be:
    // "a;b" -> "{a;b}", "x}y" -> "{x}}y}".
    static QString escapeValue(const QString &value);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    bool m_inTransaction = false;
};

} // namespace sabt::db
