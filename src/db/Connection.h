#pragma once

#include "Statement.h"

#include <QString>
#include <memory>

namespace sabt::db {

// One open database connection. Every failure throws sabt::Error with the
// driver's message; a failure the ODBC driver reports is a db::DatabaseError,
// which keeps its SQLSTATE.
class Connection {
public:
    virtual ~Connection() = default;

    // A text prepared before on this connection, whose statement has been
    // destroyed since, gets that compiled statement back instead of compiling
    // it again (a lookup at every keystroke then costs no compile, and on a
    // server no extra round trip).
    virtual std::unique_ptr<Statement> prepare(const QString &sql) = 0;

    // How many statements this connection has compiled; a statement taken
    // back for reuse does not count. Tests read it to see reuse at work.
    virtual std::int64_t statementsCompiled() const = 0;

    // Runs SQL text without parameters (one statement, or a batch where the
    // driver accepts one) to its end and returns the rows affected.
    std::int64_t execute(const QString &sql) { return prepare(sql)->exec(); }

    // False once the connection has been closed after a failure that left
    // the session in doubt (a statement timed out or was cancelled, the link
    // failed): every statement then fails, and the owner opens another.
    virtual bool isOpen() const { return true; }

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Several reads that see one state of the database (see ReadSnapshot).
    // SQLite takes its read lock once for them all instead of once per
    // statement; a server reads as it always does.
    virtual void beginRead() { }
    virtual void endRead() { }
};

// The reads made while it lives see one state of the database. Does nothing
// inside a transaction, whose reads see its own state.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection &connection)
        : m_connection(connection)
        , m_active(!connection.inTransaction())
    {
        if (m_active)
            m_connection.beginRead();
    }
    ~ReadSnapshot()
    {
        if (!m_active)
            return;
        try {
            m_connection.endRead();
        } catch (...) {
            // Ending a read changes nothing; an error of the reads is the one to report.
        }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Connection &m_connection;
    bool m_active;
};

// Begins a transaction; rolls it back when destroyed before commit().
class Transaction {
public:
    explicit Transaction(Connection &connection)
        : m_connection(connection)
    {
        m_connection.begin();
    }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_connection.rollback();
            } catch (...) {
                // The original error is the one worth reporting.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        m_connection.commit();
        m_done = true;
    }
    // Rolls back now; throws when the rollback fails, and the destructor
    // does not try again.
    void rollback()
    {
        m_done = true;
        m_connection.rollback();
    }

private:
    Connection &m_connection;
    bool m_done = false;
};

} // namespace sabt::db
