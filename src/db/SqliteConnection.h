#pragma once

#include "Connection.h"

#include <memory>

struct sqlite3;

namespace sabt::db {

struct SqliteLink;

// A connection through SQLite's C API. Text with several statements runs them
// in turn: each is a result set of its own, and every one of them takes the
// same bound values.
class SqliteConnection : public Connection {
public:
    // Opens (and creates, when create is true) the database file at path;
    // ":memory:" opens an empty in-memory database.
    explicit SqliteConnection(const QString &path, bool create = false);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    std::unique_ptr<Statement> prepare(const QString &sql) override;
    std::int64_t statementsCompiled() const override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    void beginRead() override;
    void endRead() override;

    sqlite3 *handle() const { return m_db; }
    // Whether the last statement that failed met another connection's lock
    // (SQLITE_BUSY or SQLITE_LOCKED).
    bool failedBusy() const;

private:
    sqlite3 *m_db = nullptr;
    std::shared_ptr<SqliteLink> m_link;
};

} // namespace sabt::db
