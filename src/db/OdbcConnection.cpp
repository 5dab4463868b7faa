#include "OdbcConnection.h"

#include "DatabaseError.h"
#include "StatementCache.h"

#include <QStringList>
#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

// The Windows ODBC headers take their basic types from windows.h.
#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace sabt::db {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16 code units");

namespace {

// Texts and bytes are bound with one declared size, nvarchar(4000) and
// varbinary(8000), whatever their length, so that SQL Server compiles one
// plan for a statement and not one per length. Longer values go as the long
// types with column size 0, no limit: nvarchar(max) and varbinary(max) on SQL
// Server. (FreeTDS cuts a value bound as nvarchar with column size 0 to 4000
// characters, and one bound as varbinary to nothing.)
constexpr qsizetype maxShortText = 4000;
constexpr qsizetype maxShortBytes = 8000;
constexpr SQLULEN unlimitedSize = 0;

// Pieces in which long values are read: UTF-16 units, and bytes.
constexpr qsizetype textPiece = 4096;
constexpr qsizetype bytesPiece = 32768;

bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLWCHAR *wide(const QString &text)
{
    return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

// Every unit as it came, a leading U+FEFF included.
QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar *>(text), length);
}

// SQL Server's numbers for a refused login and for a deadlock victim: FreeTDS
// reports both under 42000, Microsoft's driver under 28000 and 40001.
QString stateOf(SQLINTEGER nativeError, const SQLWCHAR *state)
{
    if (nativeError == 18456)
        return QStringLiteral("28000");
    if (nativeError == 1205)
        return QStringLiteral("40001");
    // "Cannot open database" at login, "Database does not exist": the
    // standard state of an invalid catalog name.
    if (nativeError == 4060 || nativeError == 911)
        return QStringLiteral("3D000");
    return fromWide(state, 5);
}

// Of the states a failure reports, the one that tells its cause comes first:
// a refused login or no server before the link failure FreeTDS reports with
// them, a timeout before the link it then drops. Lower is more telling;
// states without an explanation of their own come last.
int rank(const QString &sqlState)
{
    static const QStringList order = { QStringLiteral("3D000"), QStringLiteral("28000"),
        QStringLiteral("08001"), QStringLiteral("40001"), QStringLiteral("HYT00"), QStringLiteral("HYT01"),
        QStringLiteral("08S01") };
    const qsizetype index = order.indexOf(sqlState);
    return index < 0 ? int(order.size()) : int(index);
}

// Every diagnostic record of the handle, one message a line, with the
// SQLSTATE that tells the failure (see rank()); among equals, the first.
DatabaseError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList messages;
    QString sqlState;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6];
        SQLINTEGER nativeError = 0;
        std::vector<SQLWCHAR> message(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, record, state, &nativeError, message.data(),
            static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
            message.resize(length + 1);
            rc = SQLGetDiagRecW(handleType, handle, record, state, &nativeError, message.data(),
                static_cast<SQLSMALLINT>(message.size()), &length);
        }
        if (!succeeded(rc))
            break;
        messages.append(fromWide(message.data(), std::min<qsizetype>(length, message.size() - 1)));
        const QString recordState = stateOf(nativeError, state);
        if (messages.size() == 1 || rank(recordState) < rank(sqlState))
            sqlState = recordState;
    }
    if (messages.isEmpty())
        return DatabaseError(
            QString(), QStringLiteral("The ODBC driver reported an error without a message"));
    return DatabaseError(sqlState, messages.join(QLatin1Char('\n')));
}

[[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle)
{
    throw diagnostics(handleType, handle);
}

// Throws the failure kept for later, if there is one, and forgets it.
void throwKept(std::optional<DatabaseError> &kept)
{
    if (kept) {
        DatabaseError error = std::move(*kept);
        kept.reset();
        throw error;
    }
}

// How a column is read: each as the C type that carries it whole.
enum class ColumnKind { Integer, Real, Decimal, Text, Bytes };

ColumnKind kindOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIGINT:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
        return ColumnKind::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ColumnKind::Real;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return ColumnKind::Decimal;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return ColumnKind::Bytes;
    default:
        return ColumnKind::Text;
    }
}

struct Column {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    SQLSMALLINT scale = 0;
    ColumnType type;
};

// Texts longer than this count as unlimited: SQL Server's nvarchar(max)
// and ntext describe themselves with sizes of a billion and more.
constexpr SQLULEN longestSizedText = 4000;

ColumnType typeOf(ColumnKind kind, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT scale)
{
    switch (kind) {
    case ColumnKind::Integer:
        return { ColumnType::Kind::Integer };
    case ColumnKind::Real:
        return { ColumnType::Kind::Real };
    case ColumnKind::Decimal:
        return { scale == 0 ? ColumnType::Kind::Integer : ColumnType::Kind::Real };
    case ColumnKind::Bytes:
        return { ColumnType::Kind::Bytes };
    case ColumnKind::Text:
        break;
    }
    const bool sized
        = sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR;
    return { ColumnType::Kind::Text, sized && size <= longestSizedText ? int(size) : 0 };
}

using Row = std::vector<QVariant>;

// One result of a statement: its columns, and the rows affected when it has
// none. rows holds the rows still to be read once the result was taken off
// the driver to free the connection, and error the failure met while
// reading them, which comes once they have been read.
struct Result {
    std::vector<Column> columns;
    std::int64_t affected = 0;
    std::deque<Row> rows;
    std::optional<DatabaseError> error;
};

// How a null is bound for one parameter.
struct NullType {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
};

// A statement handle that holds a prepared text, kept for reuse with what was
// learnt about its parameters.
struct PreparedHandle {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    std::vector<std::optional<NullType>> nullTypes;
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

    void settle();
};

class OdbcStatement : public Statement {
public:
    OdbcStatement(OdbcLink *link, const QString &sql)
        : m_link(link)
        , m_sql(sql)
    {
        if (std::optional<PreparedHandle> kept = link->prepared.take(sql)) {
            m_stmt = kept->stmt;
            m_nullTypes = std::move(kept->nullTypes);
            m_prepared = true;
        } else {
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
        // the same text; its cursor closes and its bound values go.
        closeCursor();
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        link->prepared.put(
            m_sql, { std::exchange(m_stmt, SQLHSTMT(SQL_NULL_HSTMT)), std::move(m_nullTypes) });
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
        if (m_current.columns.empty() || !fetchRow(m_current.columns, m_row)) {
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
            m_current = describe();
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
    std::int64_t int64(int column) const override
    {
        const QVariant &v = cell(column);
        switch (v.typeId()) {
        case QMetaType::LongLong:
            return v.toLongLong();
        case QMetaType::Double:
            return static_cast<std::int64_t>(v.toDouble());
        case QMetaType::QString: {
            const QString t = v.toString().trimmed();
            bool ok = false;
            const qint64 n = t.toLongLong(&ok);
            return ok ? n : static_cast<std::int64_t>(t.toDouble());
        }
        default:
            return 0;
        }
    }
    QString text(int column) const override
    {
        const QVariant &v = cell(column);
        switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::LongLong:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return QString();
        }
    }
    QByteArray bytes(int column) const override
    {
        const QVariant &v = cell(column);
        if (v.isNull())
            return QByteArray();
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        return text(column).toUtf8();
    }
    QVariant value(int column) const override
    {
        const QVariant &v = cell(column);
        if (v.isNull() || m_current.columns[column].kind != ColumnKind::Decimal)
            return v;
        const QString t = v.toString().trimmed();
        bool ok = false;
        if (m_current.columns[column].scale == 0) {
            const qint64 n = t.toLongLong(&ok);
            if (ok)
                return QVariant::fromValue<qint64>(n);
        }
        const double d = t.toDouble(&ok);
        return ok ? QVariant(d) : v;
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
                    Result result = describe();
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

        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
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
            bindParameters();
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
        m_current = describe();
    }

    struct Parameter {
        QString text;
        QByteArray bytes;
        SQLBIGINT integer = 0;
        double real = 0;
        SQLLEN indicator = 0;
    };

    void bindParameters()
    {
        SQLSMALLINT expected = 0;
        if (!succeeded(SQLNumParams(m_stmt, &expected)))
            failStatement();
        const std::vector<QVariant> &values = bindings(expected);
        m_parameters.assign(expected, Parameter());
        static char empty[1] = { 0 };
        for (SQLUSMALLINT i = 0; i < static_cast<SQLUSMALLINT>(expected); ++i) {
            const QVariant &v = values[i];
            Parameter &p = m_parameters[i];
            SQLRETURN rc;
            if (v.isNull()) {
                p.indicator = SQL_NULL_DATA;
                const NullType null = nullType(i + 1);
                rc = SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, null.cType, null.sqlType, null.size,
                    null.digits, empty, 0, &p.indicator);
            } else if (v.typeId() == QMetaType::LongLong) {
                p.integer = v.toLongLong();
                rc = SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                    &p.integer, 0, &p.indicator);
            } else if (v.typeId() == QMetaType::Double) {
                p.real = v.toDouble();
                rc = SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                    &p.real, 0, &p.indicator);
            } else if (v.typeId() == QMetaType::QByteArray) {
                p.bytes = v.toByteArray();
                p.indicator = p.bytes.size();
                const bool isLong = p.bytes.size() > maxShortBytes;
                void *data = p.bytes.isEmpty() ? static_cast<void *>(empty) : p.bytes.data();
                rc = SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_BINARY,
                    isLong ? SQL_LONGVARBINARY : SQL_VARBINARY, isLong ? unlimitedSize : maxShortBytes, 0,
                    data, p.bytes.size(), &p.indicator);
            } else {
                p.text = v.toString();
                p.indicator = p.text.size() * static_cast<SQLLEN>(sizeof(SQLWCHAR));
                const bool isLong = p.text.size() > maxShortText;
                rc = SQLBindParameter(m_stmt, i + 1, SQL_PARAM_INPUT, SQL_C_WCHAR,
                    isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR, isLong ? unlimitedSize : maxShortText, 0,
                    wide(p.text), p.indicator, &p.indicator);
            }
            if (!succeeded(rc))
                failStatement();
        }
    }

    // The type a null is bound as: the parameter's own where the driver can
    // tell it; else nvarchar, which SQL Server converts to every type but the
    // binary ones (a null varbinary would fail for float and ntext columns).
    NullType nullType(SQLUSMALLINT number)
    {
        if (m_nullTypes.size() < number)
            m_nullTypes.resize(number);
        std::optional<NullType> &cached = m_nullTypes[number - 1];
        if (!cached) {
            NullType null;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            if (succeeded(SQLDescribeParam(m_stmt, number, &type, &size, &digits, &nullable))) {
                null.cType = SQL_C_BINARY;
                null.sqlType = type;
                null.size = std::max<SQLULEN>(size, 1);
                null.digits = digits;
            }
            cached = null;
        }
        return *cached;
    }

    // The current result of the driver: its columns, or the rows it changed.
    Result describe()
    {
        Result result;
        SQLSMALLINT count = 0;
        if (!succeeded(SQLNumResultCols(m_stmt, &count)))
            failStatement();
        if (count == 0) {
            SQLLEN rows = 0;
            if (succeeded(SQLRowCount(m_stmt, &rows)) && rows > 0)
                result.affected = rows;
            return result;
        }
        result.columns.resize(count);
        for (SQLUSMALLINT i = 0; i < static_cast<SQLUSMALLINT>(count); ++i) {
            std::vector<SQLWCHAR> name(256);
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT scale = 0;
            SQLSMALLINT nullable = 0;
            SQLRETURN rc = SQLDescribeColW(m_stmt, i + 1, name.data(), static_cast<SQLSMALLINT>(name.size()),
                &nameLength, &type, &size, &scale, &nullable);
            if (succeeded(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
                name.resize(nameLength + 1);
                rc = SQLDescribeColW(m_stmt, i + 1, name.data(), static_cast<SQLSMALLINT>(name.size()),
                    &nameLength, &type, &size, &scale, &nullable);
            }
            if (!succeeded(rc))
                failStatement();
            Column &column = result.columns[i];
            column.name = fromWide(name.data(), std::min<qsizetype>(nameLength, name.size() - 1));
            column.kind = kindOf(type);
            column.scale = scale;
            column.type = typeOf(column.kind, type, size, scale);
        }
        return result;
    }

    // Fetches the next row of the driver's current result and reads it whole.
    bool fetchRow(const std::vector<Column> &columns, Row &row)
    {
        const SQLRETURN rc = SQLFetch(m_stmt);
        if (rc == SQL_NO_DATA)
            return false;
        if (!succeeded(rc))
            failStatement();
        row.assign(columns.size(), QVariant());
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = readColumn(static_cast<SQLUSMALLINT>(i + 1), columns[i].kind);
        return true;
    }

    QVariant readColumn(SQLUSMALLINT column, ColumnKind kind)
    {
        SQLLEN indicator = 0;
        switch (kind) {
        case ColumnKind::Integer: {
            SQLBIGINT value = 0;
            if (!succeeded(SQLGetData(m_stmt, column, SQL_C_SBIGINT, &value, 0, &indicator)))
                failStatement();
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant::fromValue<qint64>(value);
        }
        case ColumnKind::Real: {
            double value = 0;
            if (!succeeded(SQLGetData(m_stmt, column, SQL_C_DOUBLE, &value, 0, &indicator)))
                failStatement();
            return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value);
        }
        case ColumnKind::Bytes:
            return readBytes(column);
        case ColumnKind::Decimal:
        case ColumnKind::Text:
            break;
        }
        return readText(column);
    }

    // Long values come in pieces: each call returns the next part. A piece
    // that fills the buffer ends with a terminating zero; so does one whose
    // length the driver cannot tell (SQL_NO_TOTAL).
    QVariant readText(SQLUSMALLINT column)
    {
        QString text(QLatin1String(""));
        m_textBuffer.resize(textPiece);
        const SQLLEN bufferBytes = static_cast<SQLLEN>(m_textBuffer.size() * sizeof(SQLWCHAR));
        const qsizetype fits = textPiece - 1;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc
                = SQLGetData(m_stmt, column, SQL_C_WCHAR, m_textBuffer.data(), bufferBytes, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!succeeded(rc))
                failStatement();
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            qsizetype units = 0;
            if (indicator == SQL_NO_TOTAL) {
                const auto end = std::find(m_textBuffer.cbegin(), m_textBuffer.cbegin() + fits, SQLWCHAR(0));
                units = end - m_textBuffer.cbegin();
            } else {
                const qsizetype remaining = indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR));
                if (text.isEmpty())
                    text.reserve(remaining);
                units = std::min(remaining, fits);
            }
            text.append(fromWide(m_textBuffer.data(), units));
            if (rc == SQL_SUCCESS)
                break;
        }
        return QVariant(text);
    }

    QVariant readBytes(SQLUSMALLINT column)
    {
        QByteArray bytes("");
        std::vector<char> &buffer = m_bytesBuffer;
        buffer.resize(bytesPiece);
        const SQLLEN bufferSize = static_cast<SQLLEN>(buffer.size());
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc
                = SQLGetData(m_stmt, column, SQL_C_BINARY, buffer.data(), bufferSize, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!succeeded(rc))
                failStatement();
            if (indicator == SQL_NULL_DATA)
                return QVariant();
            const bool more = indicator == SQL_NO_TOTAL || indicator > bufferSize;
            bytes.append(buffer.data(), more ? bufferSize : indicator);
            if (rc == SQL_SUCCESS)
                break;
        }
        return QVariant(bytes);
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
        if (rc != SQL_NO_DATA)
            m_pendingError = m_link->noted(diagnostics(SQL_HANDLE_STMT, m_stmt));
        closeCursor();
    }

    // A result without columns (a row count) has no rows to fetch: the
    // driver would answer "Invalid cursor state".
    void bufferRows(Result &result)
    {
        if (result.columns.empty())
            return;
        try {
            Row row;
            while (fetchRow(result.columns, row))
                result.rows.push_back(std::move(row));
        } catch (const DatabaseError &error) {
            result.error = error;
        }
    }

    void closeCursor()
    {
        if (m_open) {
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
    std::vector<Parameter> m_parameters;
    std::vector<std::optional<NullType>> m_nullTypes;
    std::vector<SQLWCHAR> m_textBuffer; // pieces of long values, kept between cells
    std::vector<char> m_bytesBuffer;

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

} // namespace

struct OdbcConnection::Handles {
    OdbcLink link;

    // Open results are dropped, not read: nobody will read them.
    void releaseStatements()
    {
        while (!link.statements.empty()) {
            link.statements.back()->release();
            link.statements.pop_back();
        }
        link.prepared.clear();
    }

    ~Handles()
    {
        releaseStatements();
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
    m_handles->releaseStatements();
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
    return Error(QStringLiteral("ارتباط با سرور پس از خطاي پيشين بسته شد و كار نيمه‌تمام برگشت "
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
    return std::make_unique<OdbcStatement>(&m_handles->link, sql);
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
    m_handles->releaseStatements();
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
