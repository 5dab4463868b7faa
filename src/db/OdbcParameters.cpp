#include "OdbcParameters.h"

#include "TypedValue.h"

#include <QByteArray>
#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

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
// The buffer of a short text or short bytes holds the longest of them.
constexpr qsizetype shortBufferSize = maxShortText * qsizetype(sizeof(SQLWCHAR));
static_assert(shortBufferSize == maxShortBytes);

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('$')
        || c == QLatin1Char('#');
}

// Whether the text names a temporary table: a name that starts with '#'
// ("#t", "##t", "[#t]"; in "a#b" the '#' is inside a name). A '#' in a
// string or a comment counts as well, which costs only the reuse.
bool namesTemporaryTable(const QString &sql)
{
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (sql[i] == QLatin1Char('#') && (i == 0 || !isNameCharacter(sql[i - 1])))
            return true;
    }
    return false;
}

// The text a value goes as: a TypedValue's as a server reads it whatever
// its settings.
QString textOf(const QVariant &value)
{
    if (const TypedValue *typed = TypedValue::of(value))
        return typed->boundText();
    return value.toString();
}

// The bytes a text or bytes value takes in a buffer.
qsizetype bufferBytes(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().size();
    return textOf(value).size() * qsizetype(sizeof(SQLWCHAR));
}

// A decimal's precision and scale as declared: the column's, or for a
// driver that cannot tell them, as many as its text has.
std::pair<SQLULEN, SQLSMALLINT> decimalSize(const TypedValue &value)
{
    const QString &text = value.text();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype fraction = point < 0 ? 0 : text.size() - point - 1;
    qsizetype whole = 0;
    for (QChar c : QStringView(text).left(point < 0 ? text.size() : point)) {
        if (c.isDigit() && (whole > 0 || c != QLatin1Char('0')))
            ++whole;
    }
    const auto scale = std::max<qsizetype>(value.scale(), fraction);
    const auto precision = std::max<qsizetype>({ value.precision(), whole + scale, 1 });
    return { SQLULEN(std::min<qsizetype>(precision, 38)), SQLSMALLINT(scale) };
}

} // namespace

Parameters::Parameters(const QString &sql, bool sqlServer)
    : m_keep(sqlServer && !namesTemporaryTable(sql))
    , m_sqlServer(sqlServer)
{ }

Parameters::Binding Parameters::bind(SQLHSTMT stmt, const std::vector<QVariant> &values, SQLSMALLINT expected)
{
    const auto count = static_cast<size_t>(expected);
    if (fits(values, expected)) {
        for (size_t i = 0; i < count; ++i)
            fill(m_values[i], values[i]);
        return Binding::Refilled;
    }
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    m_bound = false;
    m_values.clear();
    for (size_t i = 0; i < count; ++i) {
        m_values.push_back(sized(values[i]));
        fill(m_values.back(), values[i]);
    }
    // Bound once every buffer has its place.
    for (size_t i = 0; i < count; ++i) {
        if (!succeeded(bindOne(stmt, static_cast<SQLUSMALLINT>(i + 1), m_values[i])))
            return Binding::Refused;
    }
    m_bound = true;
    return Binding::Anew;
}

Parameters::Kind Parameters::kindOf(const QVariant &value) const
{
    if (value.isNull())
        return Kind::Null;
    if (const TypedValue *typed = TypedValue::of(value))
        return m_sqlServer && typed->type() == TypedValue::Type::Decimal ? Kind::Decimal : Kind::Text;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Text;
    }
}

bool Parameters::fits(const std::vector<QVariant> &values, SQLSMALLINT expected) const
{
    if (!m_keep || !m_bound || m_values.size() != static_cast<size_t>(expected))
        return false;
    for (size_t i = 0; i < m_values.size(); ++i) {
        const QVariant &value = values[i];
        const Parameter &p = m_values[i];
        if (value.isNull())
            continue;
        if (kindOf(value) != p.kind)
            return false;
        if (p.kind != Kind::Integer && p.kind != Kind::Real
            && bufferBytes(value) > qsizetype(p.buffer.size()))
            return false;
        if (p.kind == Kind::Decimal
            && decimalSize(*TypedValue::of(value)) != std::make_pair(p.precision, p.scale))
            return false;
    }
    return true;
}

// A parameter for the value, with a buffer for it. Kept bindings get room
// for later values: a short text or short bytes for the longest of them, a
// long one up to the next power of two, so that slightly longer ones fit.
Parameters::Parameter Parameters::sized(const QVariant &value) const
{
    Parameter p;
    p.kind = kindOf(value);
    if (p.kind == Kind::Decimal)
        std::tie(p.precision, p.scale) = decimalSize(*TypedValue::of(value));
    if (p.kind == Kind::Bytes || p.kind == Kind::Text || p.kind == Kind::Decimal) {
        const auto bytes = size_t(bufferBytes(value));
        p.isLong = bytes > size_t(shortBufferSize);
        if (!m_keep)
            p.buffer.resize(std::max<size_t>(bytes, 1));
        else
            p.buffer.resize(p.isLong ? std::bit_ceil(bytes) : size_t(shortBufferSize));
    }
    return p;
}

void Parameters::fill(Parameter &p, const QVariant &value)
{
    switch (value.isNull() ? Kind::Null : p.kind) {
    case Kind::Null:
        p.indicator = SQL_NULL_DATA;
        return;
    case Kind::Integer:
        p.integer = value.toLongLong();
        p.indicator = 0;
        return;
    case Kind::Real:
        p.real = value.toDouble();
        p.indicator = 0;
        return;
    case Kind::Bytes: {
        const QByteArray bytes = value.toByteArray();
        std::copy(bytes.cbegin(), bytes.cend(), p.buffer.begin());
        p.indicator = bytes.size();
        return;
    }
    case Kind::Text:
    case Kind::Decimal: {
        const QString text = textOf(value);
        p.indicator = text.size() * static_cast<SQLLEN>(sizeof(SQLWCHAR));
        std::memcpy(p.buffer.data(), text.utf16(), size_t(p.indicator));
        return;
    }
    }
}

SQLRETURN Parameters::bindOne(SQLHSTMT stmt, SQLUSMALLINT number, Parameter &p)
{
    static char empty[1] = { 0 };
    switch (p.kind) {
    case Kind::Null: {
        const NullType null = nullType(stmt, number);
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, null.cType, null.sqlType, null.size,
            null.digits, empty, 0, &p.indicator);
    }
    case Kind::Integer:
        return SQLBindParameter(
            stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.integer, 0, &p.indicator);
    case Kind::Real:
        return SQLBindParameter(
            stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &p.real, 0, &p.indicator);
    case Kind::Bytes:
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY,
            p.isLong ? SQL_LONGVARBINARY : SQL_VARBINARY, p.isLong ? unlimitedSize : maxShortBytes, 0,
            p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator);
    case Kind::Text:
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
            p.isLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR, p.isLong ? unlimitedSize : maxShortText, 0,
            p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator);
    case Kind::Decimal:
        return SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL, p.precision, p.scale,
            p.buffer.data(), SQLLEN(p.buffer.size()), &p.indicator);
    }
    return SQL_ERROR;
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
