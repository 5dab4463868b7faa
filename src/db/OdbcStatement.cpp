#include "OdbcStatement.h"

#include "OdbcCells.h"
#include "OdbcDiagnostics.h"
#include "OdbcResults.h"

#include <deque>
#include <optional>
#include <utility>

namespace sabt::db::odbc {

// The one statement type of the ODBC connection.
class OdbcStatement : public Statement {
public:
    OdbcStatement(OdbcLink *link, const QString &sql)
        : m_link(link)
        , m_sql(sql)
    {
        if (std::optional<PreparedHandle> kept = link->prepared.take(sql)) {
            m_stmt = kept->stmt;
            m_parameters = std::move(kept->parameters);
            m_prepared = true;
        } else {
            m_parameters = Parameters(sql, link->sqlServer);
            if (!succeeded(SQLAllocHandle(SQL_HANDLE_STMT, link->dbc, &m_stmt)))
                fail(SQL_HANDLE_DBC, link->dbc);
            // A driver without a query timeout refuses it (HYC00); its
            // statements then wait as long as the server takes.
            SQLSetStmtAttr(m_stmt, SQL_ATTR_QUERY_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(link->queryTimeoutSeconds), SQL_IS_UINTEGER);
        }
        link->statements.push_back(this);
    }

    ~OdbcStatement() override
    {
        OdbcLink *link = m_link;
        if (!link)
            return;
        std::erase(link->statements, this);
        if (!m_prepared) {
            release();
            return;
        }
        // The prepared text stays on the handle for the next statement of
        // the same text, with its parameters; its cursor closes.
        closeCursor();
        link->prepared.put(
            m_sql, { std::exchange(m_stmt, SQLHSTMT(SQL_NULL_HSTMT)), std::move(m_parameters) });
    }

    OdbcStatement(const OdbcStatement &) = delete;
    OdbcStatement &operator=(const OdbcStatement &) = delete;

    bool next() override
    {
        if (!m_started) {
            m_started = true;
            execute();
        }
        if (m_exhausted)
            return false;
        if (!m_live) {
            if (m_current.rows.empty()) {
                m_exhausted = true;
                throwKept(m_current.error);
                return false;
            }
            m_row = std::move(m_current.rows.front());
            m_current.rows.pop_front();
            return true;
        }
        if (m_current.columns.empty() || !m_reader.fetchRow(m_current.columns, m_row)) {
            m_row.clear();
            m_exhausted = true;
            advance();
            return false;
        }
        return true;
    }

    bool nextResult() override
    {
        if (!m_started) {
            m_started = true;
            execute();
        }
        if (m_live && !m_exhausted) {
            // Moving on discards the rest of this result's rows.
            m_exhausted = true;
            advance();
        }
        m_row.clear();
        if (m_live && m_more) {
            m_more = false;
            m_current = m_reader.describe();
            m_exhausted = false;
            return true;
        }
        if (!m_queued.empty()) {
            m_current = std::move(m_queued.front());
            m_queued.pop_front();
            m_live = false;
            m_exhausted = false;
            return true;
        }
        throwKept(m_pendingError);
        return false;
    }

    void reset() override
    {
        closeCursor();
        m_started = false;
        m_exhausted = false;
        m_live = false;
        m_more = false;
        m_current = Result();
        m_queued.clear();
        m_pendingError.reset();
        m_row.clear();
    }

    int columnCount() const override { return static_cast<int>(m_current.columns.size()); }
    QString columnName(int column) const override
    {
        return column >= 0 && column < columnCount() ? m_current.columns[column].name : QString();
    }
    ColumnType columnType(int column) const override
    {
        return column >= 0 && column < columnCount() ? m_current.columns[column].type : ColumnType();
    }
    bool isNull(int column) const override { return cell(column).isNull(); }
    std::int64_t int64(int column) const override { return cellInt64(cell(column)); }
    QString text(int column) const override { return cellText(cell(column)); }
    QByteArray bytes(int column) const override { return cellBytes(cell(column)); }
    QVariant value(int column) const override
    {
        return column >= 0 && column < columnCount() ? cellValue(cell(column), m_current.columns[column])
                                                     : QVariant();
    }
    std::int64_t rowsAffected() const override { return m_current.affected; }

    // Takes every result still open on the driver into memory and closes the
    // cursor, so that another statement can run on the connection; this one
    // goes on reading from memory.
    void detach()
    {
        if (m_live) {
            try {
                if (!m_exhausted) {
                    bufferRows(m_current);
                    advance();
                }
                while (m_more) {
                    m_more = false;
                    Result result = m_reader.describe();
                    bufferRows(result);
                    m_queued.push_back(std::move(result));
                    advance();
                }
            } catch (const DatabaseError &error) {
                m_pendingError = error;
            }
            m_live = false;
            m_more = false;
            m_exhausted = false;
        }
        closeCursor();
    }

    // The connection is closing: frees the handle; the statement can still
    // read the row it holds, and fails when run again.
    void release()
    {
        m_handleDue = false;
        closeCursor();
        SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
        m_stmt = SQL_NULL_HSTMT;
        m_link = nullptr;
        m_live = false;
        m_more = false;
        m_exhausted = true;
    }

private:
    [[noreturn]] void failStatement()
    {
        DatabaseError error = m_link->noted(diagnostics(SQL_HANDLE_STMT, m_stmt));
        forgetBindings();
        closeCursor();
        m_exhausted = true;
        m_live = false;
        m_more = false;
        throw error;
    }

    void execute()
    {
        if (!m_link)
            throw Error(QStringLiteral("The database connection is closed"));
        m_link->settle();
        m_current = Result();
        m_queued.clear();
        m_pendingError.reset();
        m_exhausted = true;
        m_live = false;
        m_more = false;

        SQLRETURN rc;
        if (bindings(0).empty()) {
            // Without parameters the text goes as it is, as a batch of its
            // own: temporary tables it creates stay for the connection.
            m_link->active = this;
            m_open = true;
            rc = SQLExecDirectW(m_stmt, wide(m_sql), SQL_NTS);
        } else {
            if (!m_prepared) {
                ++m_link->compiled;
                if (!succeeded(SQLPrepareW(m_stmt, wide(m_sql), SQL_NTS)))
                    failStatement();
                m_prepared = true;
            }
            SQLSMALLINT expected = 0;
            if (!succeeded(SQLNumParams(m_stmt, &expected)))
                failStatement();
            const Parameters::Binding binding = m_parameters.bind(m_stmt, bindings(expected), expected);
            if (binding == Parameters::Binding::Refused)
                failStatement();
            m_handleDue = binding == Parameters::Binding::Anew && m_parameters.keepsBindings();
            m_link->active = this;
            m_open = true;
            rc = SQLExecute(m_stmt);
        }
        if (rc == SQL_NO_DATA) {
            // A change that touched no row.
            m_live = true;
            m_exhausted = false;
            return;
        }
        if (!succeeded(rc))
            failStatement();
        m_live = true;
        m_exhausted = false;
        m_current = m_reader.describe();
    }

    // The driver's current result is read or dropped: moves the driver to its
    // next result, and frees the connection when there is none. An error of a
    // later statement of the batch waits for nextResult().
    void advance()
    {
        m_more = false;
        if (!m_open)
            return;
        const SQLRETURN rc = SQLMoreResults(m_stmt);
        if (succeeded(rc)) {
            m_more = true;
            return;
        }
        if (rc == SQL_NO_DATA) {
            m_handleDue = false;
        } else {
            m_pendingError = m_link->noted(diagnostics(SQL_HANDLE_STMT, m_stmt));
            forgetBindings();
        }
        closeCursor();
    }

    // A run that failed may have ended before the server's handle for the
    // text came back, which FreeTDS reads at the end of the reply to the run
    // that prepared it: with no handle, it fails the next run on the same
    // bindings without asking the server ("Unknown error"). So the next run
    // binds anew, and the driver prepares the text again.
    void forgetBindings()
    {
        m_parameters.forget();
        m_handleDue = false;
    }

    // Closing the results of the run that prepared the text before the end
    // of its reply would cancel the rest, the handle with it (see
    // forgetBindings()). That run is read to its end instead, the rows left
    // dropped and the rest of a batch run, so that a lookup that reads one
    // row keeps its text prepared.
    void finishReply()
    {
        m_handleDue = false;
        SQLRETURN rc;
        do {
            rc = SQLMoreResults(m_stmt);
        } while (succeeded(rc));
        if (rc != SQL_NO_DATA) {
            m_link->noted(diagnostics(SQL_HANDLE_STMT, m_stmt));
            m_parameters.forget();
        }
    }

    // A result without columns (a row count) has no rows to fetch: the
    // driver would answer "Invalid cursor state".
    void bufferRows(Result &result)
    {
        if (result.columns.empty())
            return;
        try {
            Row row;
            while (m_reader.fetchRow(result.columns, row))
                result.rows.push_back(std::move(row));
        } catch (const DatabaseError &error) {
            result.error = error;
        }
    }

    void closeCursor()
    {
        if (m_open) {
            if (m_handleDue)
                finishReply();
            SQLFreeStmt(m_stmt, SQL_CLOSE);
            m_open = false;
        }
        if (m_link && m_link->active == this)
            m_link->active = nullptr;
    }

    const QVariant &cell(int column) const
    {
        static const QVariant none;
        return column >= 0 && static_cast<size_t>(column) < m_row.size() ? m_row[column] : none;
    }

    OdbcLink *m_link;
    QString m_sql;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_prepared = false;
    Parameters m_parameters;
    // This run bound the values anew, and the driver has not yet read the
    // end of its reply, where the server's handle for the text comes.
    bool m_handleDue = false;
    ResultReader m_reader { m_stmt, [this] { failStatement(); }, m_link->sqlServer };

    bool m_started = false; // run since the last reset
    bool m_open = false; // results open on the driver
    bool m_live = false; // the current result is read from the driver
    bool m_exhausted = false; // the current result has no more rows
    bool m_more = false; // the driver stands on a further result
    Result m_current;
    std::deque<Result> m_queued; // further results taken into memory
    std::optional<DatabaseError> m_pendingError;
    Row m_row;
};

void OdbcLink::settle()
{
    if (active)
        active->detach();
}

void OdbcLink::releaseStatements()
{
    while (!statements.empty()) {
        statements.back()->release();
        statements.pop_back();
    }
    prepared.clear();
}

std::unique_ptr<Statement> openStatement(OdbcLink &link, const QString &sql)
{
    return std::make_unique<OdbcStatement>(&link, sql);
}

} // namespace sabt::db::odbc
