#pragma once

#include "OdbcApi.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace sabt::db::odbc {

// How a null is bound for one parameter.
struct NullType {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
};

// The values bound to a prepared statement's parameters, kept here until
// it has run, and the types its nulls are bound as, learnt once per text.
class Parameters {
public:
    Parameters() = default;
    explicit Parameters(std::vector<std::optional<NullType>> nullTypes)
        : m_nullTypes(std::move(nullTypes))
    { }

    // Binds the first expected values to the statement's parameters, in
    // order; false when the driver refuses one (its diagnostics are on the
    // handle).
    bool bind(SQLHSTMT stmt, const std::vector<QVariant> &values, SQLSMALLINT expected);

    // What was learnt of the nulls, for the next statement of the same text.
    std::vector<std::optional<NullType>> takeNullTypes() { return std::move(m_nullTypes); }

private:
    NullType nullType(SQLHSTMT stmt, SQLUSMALLINT number);

    struct Parameter {
        QString text;
        QByteArray bytes;
        SQLBIGINT integer = 0;
        double real = 0;
        SQLLEN indicator = 0;
    };

    std::vector<Parameter> m_values;
    std::vector<std::optional<NullType>> m_nullTypes;
};

} // namespace sabt::db::odbc
