#include "OdbcConnection.h"

#include "OdbcDiagnostics.h"
#include "OdbcStatement.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace sabt::db {

using odbc::diagnostics;
using odbc::fail;
using odbc::fromWide;
using odbc::OdbcLink;
using odbc::succeeded;
using odbc::wide;

struct OdbcConnection::Handles {
    OdbcLink link;

    ~Handles()
    {
        link.releaseStatements();
        // A driver refuses to disconnect while a transaction is open, and a
        // connected handle cannot be freed.
        if (link.connected && !succeeded(SQLDisconnect(link.dbc)))
            return;
        if (link.dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, link.dbc);
        if (link.env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, link.env);
    }
};

OdbcConnection::OdbcConnection(
    const QString &connectionString, int loginTimeoutSeconds, int queryTimeoutSeconds)
    : m_handles(std::make_unique<Handles>())
{
    OdbcLink &link = m_handles->link;
    link.queryTimeoutSeconds = static_cast<SQLULEN>(std::max(queryTimeoutSeconds, 0));
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &link.env)))
        throw Error(QStringLiteral("The ODBC driver manager could not be loaded"));
    if (!succeeded(
            SQLSetEnvAttr(link.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        fail(SQL_HANDLE_ENV, link.env);
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, link.env, &link.dbc)))
        fail(SQL_HANDLE_ENV, link.env);
    if (loginTimeoutSeconds > 0) {
        const auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds));
        if (!succeeded(SQLSetConnectAttr(link.dbc, SQL_ATTR_LOGIN_TIMEOUT, timeout, SQL_IS_UINTEGER)))
            fail(SQL_HANDLE_DBC, link.dbc);
        // Not every driver takes it; the login timeout is the one that matters.
        SQLSetConnectAttr(link.dbc, SQL_ATTR_CONNECTION_TIMEOUT, timeout, SQL_IS_UINTEGER);
    }
    const SQLRETURN rc = SQLDriverConnectW(
        link.dbc, nullptr, wide(connectionString), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc))
        fail(SQL_HANDLE_DBC, link.dbc);
    link.connected = true;
    SQLWCHAR dbms[64] = {};
    SQLSMALLINT length = 0;
    if (succeeded(SQLGetInfoW(link.dbc, SQL_DBMS_NAME, dbms, SQLSMALLINT(sizeof dbms), &length)))
        link.sqlServer = fromWide(dbms, std::min<qsizetype>(length / SQLSMALLINT(sizeof(SQLWCHAR)), 63))
                             .contains(QStringLiteral("SQL Server"), Qt::CaseInsensitive);
}

// Open results are closed first, not read: a driver may refuse to end a
// transaction while a cursor is open. Should the rollback fail all the same
// (the link is most likely gone), the disconnect that follows ends the
// transaction on the server; switching autocommit on instead would commit it.
OdbcConnection::~OdbcConnection()
{
    m_handles->link.releaseStatements();
    if (!m_inTransaction || m_handles->link.inDoubt)
        return;
    if (m_handles->link.sqlServer) {
        try {
            prepare(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"))->exec();
        } catch (...) {
            // The disconnect that follows ends the transaction on the server.
        }
        return;
    }
    SQLEndTran(SQL_HANDLE_DBC, m_handles->link.dbc, SQL_ROLLBACK);
}

namespace {

Error closedError()
{
    return Error(QStringLiteral("ارتباط با سرور پس از خطاي پيشين بسته شد و كار نيمه‌تمام "
                                "برگشت "
                                "خورد؛ "
                                "دوباره وصل شويد."));
}

} // namespace

std::unique_ptr<Statement> OdbcConnection::prepare(const QString &sql)
{
    OdbcLink &link = m_handles->link;
    if (link.inDoubt && !m_inTransaction)
        close();
    if (link.closed)
        throw closedError();
    return odbc::openStatement(m_handles->link, sql);
}

std::int64_t OdbcConnection::statementsCompiled() const
{
    return m_handles->link.compiled;
}

// SQL Server's transactions are begun and ended by statements: the server
// ends a transaction itself when a batch under XACT_ABORT fails, and the
// driver's own transaction requests then fail in turn (a rollback of nothing
// is an error on some servers), leaving the driver in manual-commit mode.
// A rollback that finds no transaction does nothing. Other drivers use the
// ODBC autocommit switch.
void OdbcConnection::begin()
{
    if (m_handles->link.inDoubt)
        close();
    if (m_handles->link.closed)
        throw closedError();
    if (m_inTransaction)
        throw Error(QStringLiteral("A transaction is already open on this connection"));
    OdbcLink &link = m_handles->link;
    link.settle();
    if (link.sqlServer) {
        prepare(QStringLiteral("BEGIN TRANSACTION"))->exec();
    } else if (!succeeded(SQLSetConnectAttr(link.dbc, SQL_ATTR_AUTOCOMMIT,
                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER))) {
        fail(SQL_HANDLE_DBC, link.dbc);
    }
    m_inTransaction = true;
}

void OdbcConnection::commit()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is open on this connection"));
    // A session in doubt commits nothing: the rollback closes it.
    if (m_handles->link.inDoubt)
        throw closedError();
    // A failed commit leaves the transaction open for the rollback to end.
    if (m_handles->link.sqlServer) {
        // Nothing to commit means the server ended the transaction: what it
        // held is gone, and saying "committed" would be a lie.
        auto commit = prepare(QStringLiteral(
            "IF @@TRANCOUNT = 0 SELECT 0 AS held ELSE BEGIN COMMIT TRANSACTION; SELECT 1 AS held END"));
        const bool open = commit->next() && commit->int64(0) == 1;
        commit.reset();
        m_inTransaction = false;
        if (!open)
            throw Error(QStringLiteral("سرور تراكنش را پيش از ثبت برگرداند؛ چيزي تغيير نكرد."));
        return;
    }
    endTransaction(SQL_COMMIT);
}

// After a timeout, a cancel or a failed link the server may still be running
// the batch (a server that ignores the cancel) or hold its transaction, and a
// rollback sent behind it could wait as long. The session is ended instead:
// the server rolls back all it holds for it, and nothing of the batch can
// commit, since only this side commits.
void OdbcConnection::rollback()
{
    if (!m_inTransaction)
        return;
    if (m_handles->link.inDoubt) {
        close();
        return;
    }
    try {
        if (m_handles->link.sqlServer) {
            prepare(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"))->exec();
            m_inTransaction = false;
        } else {
            endTransaction(SQL_ROLLBACK);
        }
    } catch (const Error &) {
        close();
        throw;
    }
}

void OdbcConnection::close()
{
    OdbcLink &link = m_handles->link;
    m_handles->link.releaseStatements();
    if (link.connected)
        SQLDisconnect(link.dbc);
    link.connected = false;
    link.closed = true;
    m_inTransaction = false;
}

bool OdbcConnection::isOpen() const
{
    return !m_handles->link.closed && !m_handles->link.inDoubt;
}

// The transaction counts as open until autocommit is back on: should that
// fail, the next write must not land in a transaction nobody will end, so
// begin() refuses and rollback() tries again.
void OdbcConnection::endTransaction(short completionType)
{
    OdbcLink &link = m_handles->link;
    link.settle();
    // Autocommit stays off after a failed rollback: turning it on would
    // commit what the rollback could not undo. The one exception is a
    // rollback the driver refuses because it has no transaction left (25000).
    if (!succeeded(SQLEndTran(SQL_HANDLE_DBC, link.dbc, completionType))) {
        DatabaseError error = link.noted(diagnostics(SQL_HANDLE_DBC, link.dbc));
        if (completionType != SQL_ROLLBACK || error.sqlState() != QLatin1String("25000"))
            throw error;
    }
    if (!succeeded(SQLSetConnectAttr(
            link.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER)))
        fail(SQL_HANDLE_DBC, link.dbc);
    m_inTransaction = false;
}

bool OdbcConnection::inTransaction() const
{
    return m_inTransaction;
}

QStringList OdbcConnection::installedDrivers()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return {};
    QStringList names;
    if (succeeded(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
        std::vector<SQLWCHAR> name(256);
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            SQLSMALLINT length = 0;
            SQLSMALLINT attributesLength = 0;
            const SQLRETURN rc = SQLDriversW(env, direction, name.data(),
                static_cast<SQLSMALLINT>(name.size()), &length, nullptr, 0, &attributesLength);
            if (!succeeded(rc))
                break;
            names.append(fromWide(name.data(), std::min<qsizetype>(length, name.size() - 1)));
            direction = SQL_FETCH_NEXT;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

QString OdbcConnection::escapeValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}=");
    const bool needsBraces = value != value.trimmed()
        || std::any_of(value.cbegin(), value.cend(), [](QChar c) { return special.contains(c); });
    if (!needsBraces)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace sabt::db
