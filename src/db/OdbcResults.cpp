/*
 * Turns the current result of an ODBC statement handle into column descriptions and rows of
 * QVariant. describe() picks a ColumnKind for each column, and fetchRow() then moves the cursor
 * one row on and hands each cell to readColumn(), which chooses the C type to ask for by that
 * kind. So describe() has to run first, and its columns serve for that result alone. Long texts
 * and bytes are gathered piece by piece through two buffers that the reader keeps between cells. A
 * call the driver refuses ends in failed(), which does not return.
 */
#include "OdbcResults.h"

#include "db/Error.h"
#include "db/TypedValue.h"

#include <algorithm>

namespace sabt::db::odbc {

namespace {

// Pieces in which long values are read: UTF-16 units, and bytes.
constexpr qsizetype textPiece = 4096;
constexpr qsizetype bytesPiece = 32768;

// SQL Server's date and time types are matched first, and the rest falls through to the general
// types. With another driver a timestamp therefore reaches the last default and is read as text.
ColumnKind kindOf(SQLSMALLINT sqlType, bool sqlServer)
{
    if (sqlServer) {
        switch (sqlType) {
        case SQL_TYPE_DATE:
            return ColumnKind::Date;
        case SQL_TYPE_TIMESTAMP:
            return ColumnKind::DateTime;
        case SQL_TYPE_TIME:
        case sqlServerTime:
            return ColumnKind::Time;
        case sqlServerDateTimeOffset:
            return ColumnKind::DateTimeOffset;
        default:
            break;
        }
    }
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
        // This is only the type shown to callers: a decimal(10,0) counts as an integer and a
        // decimal(10,2) as a real, while both values are still read as decimal text.
        return { scale == 0 ? ColumnType::Kind::Integer : ColumnType::Kind::Real };
    case ColumnKind::Bytes:
        return { ColumnType::Kind::Bytes };
    case ColumnKind::Text:
    case ColumnKind::Date:
    case ColumnKind::DateTime:
    case ColumnKind::Time:
    case ColumnKind::DateTimeOffset:
        break;
    }
    const bool sized
        = sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR;
    // A varchar of 50 gives 50; a longer text than the limit, or any SQL type not listed above,
    // gives 0. The limit is tested before the cast, so a size of billions cannot overflow the int.
    return { ColumnType::Kind::Text, sized && size <= longestSizedText ? int(size) : 0 };
}

// A decimal, a time or a date and time with its offset, from the driver's
// text: the year of the last with its four digits (FreeTDS writes year 1 as
// "1-01-01").
QVariant typedText(const QVariant &read, const Column &described)
{
    // A null has to leave here, or it would become a typed value with an empty text.
    if (read.isNull())
        return read;
    QString text = read.toString().trimmed();
    TypedValue::Type type = TypedValue::Type::Decimal;
    if (described.kind == ColumnKind::Time) {
        type = TypedValue::Type::Time;
    } else if (described.kind == ColumnKind::DateTimeOffset) {
        type = TypedValue::Type::DateTimeOffset;
        // The first dash ends the year: in "1-01-01" it stands at 1, so three zeros go in front
        // and give "0001-01-01". A year of four digits has it at 4 and stays as it is, as does a
        // text without a dash (-1).
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        if (dash > 0 && dash < 4)
            text.prepend(QString(4 - dash, QLatin1Char('0')));
    }
    return TypedValue(type, text, int(described.precision), described.scale).toVariant();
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
        // ODBC reports -1 when the row count is unknown; such a count leaves affected at 0.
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
        // The driver reports the full length of the name even when it cut it to fit. A name of 300
        // units does not fit 256 with its terminating zero, so the buffer grows to 301 and the
        // column is described again.
        if (succeeded(rc) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
            name.resize(nameLength + 1);
            rc = SQLDescribeColW(m_stmt, i + 1, name.data(), static_cast<SQLSMALLINT>(name.size()),
                &nameLength, &type, &size, &scale, &nullable);
        }
        if (!succeeded(rc))
            failed();
        Column &column = result.columns[i];
        column.name = fromWide(name.data(), std::min<qsizetype>(nameLength, name.size() - 1));
        column.kind = kindOf(type, m_sqlServer);
        column.precision = size;
        column.scale = scale;
        column.type = typeOf(column.kind, type, size, scale);
    }
    return result;
}

bool ResultReader::fetchRow(const std::vector<Column> &columns, Row &row)
{
    const SQLRETURN rc = SQLFetch(m_stmt);
    // The end of the rows is a normal outcome, so it is told apart before the check for failure.
    if (rc == SQL_NO_DATA)
        return false;
    if (!succeeded(rc))
        failed();
    // Clears what the caller's row still held, moved-from cells included. The cells are then read
    // in rising column order, which ODBC drivers may require of SQLGetData.
    row.assign(columns.size(), QVariant());
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = readColumn(static_cast<SQLUSMALLINT>(i + 1), columns[i]);
    return true;
}

QVariant ResultReader::readColumn(SQLUSMALLINT column, const Column &described)
{
    SQLLEN indicator = 0;
    switch (described.kind) {
    case ColumnKind::Integer: {
        SQLBIGINT value = 0;
        if (!succeeded(SQLGetData(m_stmt, column, SQL_C_SBIGINT, &value, 0, &indicator)))
            failed();
        // A null shows only in the indicator; the value itself would still read as 0.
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
    case ColumnKind::Date:
    case ColumnKind::DateTime:
        return readDate(column, described);
    case ColumnKind::Decimal:
    case ColumnKind::Time:
    case ColumnKind::DateTimeOffset:
        return typedText(readText(column), described);
    case ColumnKind::Text:
        break;
    }
    return readText(column);
}

// A date, or a date and time with as many fraction digits as the column
// keeps, from ODBC's structure: the driver's text of it gives the year
// without its leading zeros.
QVariant ResultReader::readDate(SQLUSMALLINT column, const Column &described)
{
    SQLLEN indicator = 0;
    SQL_TIMESTAMP_STRUCT stamp {};
    SQLRETURN rc;
    if (described.kind == ColumnKind::Date) {
        SQL_DATE_STRUCT date {};
        rc = SQLGetData(m_stmt, column, SQL_C_TYPE_DATE, &date, sizeof date, &indicator);
        // The date goes into the timestamp's fields so that both kinds share the text building
        // below. After a failure or a null these fields are not used.
        stamp.year = date.year;
        stamp.month = date.month;
        stamp.day = date.day;
    } else {
        rc = SQLGetData(m_stmt, column, SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp, &indicator);
    }
    if (!succeeded(rc))
        failed();
    if (indicator == SQL_NULL_DATA)
        return QVariant();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(stamp.year, 4, 10, QLatin1Char('0'))
                       .arg(two(stamp.month), two(stamp.day));
    if (described.kind == ColumnKind::Date)
        return TypedValue(TypedValue::Type::Date, text).toVariant();
    text += QStringLiteral(" %1:%2:%3").arg(two(stamp.hour), two(stamp.minute), two(stamp.second));
    const int digits = std::clamp<int>(described.scale, 0, 9);
    if (digits > 0) {
        // ODBC gives the fraction in billionths of a second, so digits beyond the column's scale
        // are cut off, not rounded. With a scale of 3, 7000000 is divided by ten six times to 7
        // and written as ".007".
        SQLUINTEGER fraction = stamp.fraction;
        for (int i = digits; i < 9; ++i)
            fraction /= 10;
        text += QStringLiteral(".%1").arg(fraction, digits, 10, QLatin1Char('0'));
    }
    return TypedValue(TypedValue::Type::DateTime, text, 0, digits).toVariant();
}

// Long values come in pieces: each call returns the next part. A piece
// that fills the buffer ends with a terminating zero; so does one whose
// length the driver cannot tell (SQL_NO_TOTAL).
QVariant ResultReader::readText(SQLUSMALLINT column)
{
    QString text(QLatin1String(""));
    m_textBuffer.resize(textPiece);
    const SQLLEN bufferBytes = static_cast<SQLLEN>(m_textBuffer.size() * sizeof(SQLWCHAR));
    // The last unit of the buffer is kept for the terminating zero, so a full piece carries 4095
    // units.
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
            // The indicator counts the bytes left before this call, not those delivered. A text of
            // 5000 units reports 10000 bytes and yields 4095 units, then reports 1810 bytes and
            // yields the last 905.
            const qsizetype remaining = indicator / static_cast<SQLLEN>(sizeof(SQLWCHAR));
            if (text.isEmpty())
                text.reserve(remaining);
            units = std::min(remaining, fits);
        }
        text.append(fromWide(m_textBuffer.data(), units));
        // Plain success marks the last piece. Success with information usually means the piece was
        // cut, so the loop asks again; if nothing was left, the next call answers SQL_NO_DATA and
        // ends it.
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
        // Bytes have no terminating zero, so a cut piece fills the whole buffer: 40000 bytes come
        // as 32768 and then 7232. The indicator may be used as a length only when it is neither
        // SQL_NO_TOTAL nor larger than the buffer.
        const bool more = indicator == SQL_NO_TOTAL || indicator > bufferSize;
        bytes.append(buffer.data(), more ? bufferSize : indicator);
        if (rc == SQL_SUCCESS)
            break;
    }
    return QVariant(bytes);
}

void ResultReader::failed()
{
    // The callback reads the handle's diagnostics, so no other call on the handle may come between
    // the failure and this one. The statement's callback also closes the cursor, which ends
    // reading from this result. The throw below keeps the promise not to return even if a callback
    // does.
    m_fail();
    throw Error(QStringLiteral("The ODBC driver failed"));
}

} // namespace sabt::db::odbc
