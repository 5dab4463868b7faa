#include "OdbcParameters.h"

#include <algorithm>

namespace sabt::db::odbc {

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

} // namespace

bool Parameters::bind(SQLHSTMT stmt, const std::vector<QVariant> &values, SQLSMALLINT expected)
{
    m_values.assign(expected, Parameter());
    static char empty[1] = { 0 };
    for (SQLUSMALLINT i = 0; i < static_cast<SQLUSMALLINT>(expected); ++i) {
        const QVariant &v = values[i];
        Parameter &p = m_values[i];
        SQLRETURN rc;
        if (v.isNull()) {
            p.indicator = SQL_NULL_DATA;
            const NullType null = nullType(stmt, i + 1);
            rc = SQLBindParameter(stmt, i + 1, SQL_PARAM_INPUT, null.cType, null.sqlType, null.size,
                null.digits, empty, 0, &p.indicator);
        } else if (v.typeId() == QMetaType::LongLong) {
            p.integer = v.toLongLong();
            rc = SQLBindParameter(
                stmt, i + 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.integer, 0, &p.indicator);
        } else if (v.typeId() == QMetaType::Double) {
            p.real = v.toDouble();
            rc = SQLBindParameter(
                stmt, i + 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.real, 0, &p.indicator);
        } else if (v.typeId() == QMetaType::QByteArray) {
            p.bytes = v.toByteArray();
            p.indicator = p.bytes.size();
            const bool isLong = p.bytes.size() > maxShortBytes;
            void *data = p.bytes.isEmpty() ? static_cast<void *>(empty) : p.bytes.data();
            rc = SQLBindParameter(stmt, i + 1, SQL_PARAM_INPUT, SQL_C_BINARY,
                isLong ? SQL_LONGVARBINARY : SQL_VARBINARY, isLong ? unlimitedSize : maxShortBytes, 0, data,
                p.bytes.size(), &p.indicator);
        } else {
            p.text = v.toString();
            p.indicator = p.text.size() * static_cast<SQLLEN>(sizeof(SQLWCHAR));
            const bool isLong = p.text.size() > maxShortText;
            rc = SQLBindParameter(stmt, i + 1, SQL_PARAM_INPUT, SQL_C_WCHAR,
                isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR, isLong ? unlimitedSize : maxShortText, 0,
                wide(p.text), p.indicator, &p.indicator);
        }
        if (!succeeded(rc))
            return false;
    }
    return true;
}

// The type a null is bound as: the parameter's own where the driver can
// tell it; else nvarchar, which SQL Server converts to every type but the
// binary ones (a null varbinary would fail for float and ntext columns).
NullType Parameters::nullType(SQLHSTMT stmt, SQLUSMALLINT number)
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
        if (succeeded(SQLDescribeParam(stmt, number, &type, &size, &digits, &nullable))) {
            null.cType = SQL_C_BINARY;
            null.sqlType = type;
            null.size = std::max<SQLULEN>(size, 1);
            null.digits = digits;
        }
        cached = null;
    }
    return *cached;
}

} // namespace sabt::db::odbc
