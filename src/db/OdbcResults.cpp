#include "OdbcResults.h"

#include "db/Error.h"

#include <algorithm>

namespace sabt::db::odbc {

namespace {

// Pieces in which long values are read: UTF-16 units, and bytes.
constexpr qsizetype textPiece = 4096;
constexpr qsizetype bytesPiece = 32768;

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

} // namespace

Result ResultReader::describe()
{
    Result result;
    SQLSMALLINT count = 0;
    if (!succeeded(SQLNumResultCols(m_stmt, &count)))
        failed();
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
            failed();
        Column &column = result.columns[i];
        column.name = fromWide(name.data(), std::min<qsizetype>(nameLength, name.size() - 1));
        column.kind = kindOf(type);
        column.scale = scale;
        column.type = typeOf(column.kind, type, size, scale);
    }
    return result;
}

bool ResultReader::fetchRow(const std::vector<Column> &columns, Row &row)
{
    const SQLRETURN rc = SQLFetch(m_stmt);
    if (rc == SQL_NO_DATA)
        return false;
    if (!succeeded(rc))
        failed();
    row.assign(columns.size(), QVariant());
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = readColumn(static_cast<SQLUSMALLINT>(i + 1), columns[i].kind);
    return true;
}

QVariant ResultReader::readColumn(SQLUSMALLINT column, ColumnKind kind)
{
    SQLLEN indicator = 0;
    switch (kind) {
    case ColumnKind::Integer: {
        SQLBIGINT value = 0;
        if (!succeeded(SQLGetData(m_stmt, column, SQL_C_SBIGINT, &value, 0, &indicator)))
            failed();
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant::fromValue<qint64>(value);
    }
    case ColumnKind::Real: {
        double value = 0;
        if (!succeeded(SQLGetData(m_stmt, column, SQL_C_DOUBLE, &value, 0, &indicator)))
            failed();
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
QVariant ResultReader::readText(SQLUSMALLINT column)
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
            failed();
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

QVariant ResultReader::readBytes(SQLUSMALLINT column)
{
    QByteArray bytes("");
    std::vector<char> &buffer = m_bytesBuffer;
    buffer.resize(bytesPiece);
    const SQLLEN bufferSize = static_cast<SQLLEN>(buffer.size());
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(m_stmt, column, SQL_C_BINARY, buffer.data(), bufferSize, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!succeeded(rc))
            failed();
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        const bool more = indicator == SQL_NO_TOTAL || indicator > bufferSize;
        bytes.append(buffer.data(), more ? bufferSize : indicator);
        if (rc == SQL_SUCCESS)
            break;
    }
    return QVariant(bytes);
}

void ResultReader::failed()
{
    m_fail();
    throw Error(QStringLiteral("The ODBC driver failed"));
}

} // namespace sabt::db::odbc
