#pragma once

#include "OdbcApi.h"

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

// The values of a prepared statement's parameters, in buffers bound to its
// handle, and the types its nulls are bound as, learnt once per text. The
// object goes with the handle into the connection's cache, so a statement of
// the same text made later finds them bound.
//
// Binding a parameter makes FreeTDS prepare the text again at the next run
// (sp_unprepare, then sp_prepexec: two requests). So a run whose values fit
// the parameters as bound only refills the buffers, and the driver runs the
// prepared text (sp_execute: one request). A value fits when it can go as
// the type bound: a number as the same type, a text or bytes when they fit
// the buffer (a short one fits one bound long, which takes any length), and
// a null always: it goes as a null of the type bound, which the statement
// took already.
class Parameters {
public:
    // How a run's values reached the buffers.
    enum class Binding {
        Refused, // the driver refused one; its diagnostics are on the handle
        Anew, // bound anew: the driver prepares the text at this run
        Refilled, // in the buffers bound before
    };

    Parameters() = default;
    // For a statement of this text, on SQL Server or another server; see
    // keepsBindings().
    Parameters(const QString &sql, bool sqlServer);

    // Puts the first expected values into the statement's parameters, in
    // order.
    Binding bind(SQLHSTMT stmt, const std::vector<QVariant> &values, SQLSMALLINT expected);

    // The next bind() binds anew, whatever the values: the driver prepares
    // the text again.
    void forget() { m_bound = false; }

    // Whether values stay bound from one run to the next. Only on SQL
    // Server, where that spares the server's preparing (the SQLite ODBC
    // driver, besides, reads the length of bound bytes once, when they are
    // bound). And not for a text that names a temporary table, which is thus
    // prepared anew at every run: Babelfish runs a prepared text on the
    // temporary tables as they were when it was prepared, so a table dropped
    // and made again since (as the code merge and the course-group transfer
    // do before each run) is missed, writes included, and a table the text
    // makes itself is still there at its next run. SQL Server compiles such
    // a text again anyway when its table is new.
    bool keepsBindings() const { return m_keep; }

private:
    // A decimal goes as its text, declared as SQL Server's decimal of its
    // precision and scale, which the driver sends as that type; the other
    // TypedValues go as text, which the server reads as the column's type.
    enum class Kind { Null, Integer, Real, Bytes, Text, Decimal };
    struct Parameter {
        Kind kind = Kind::Null;
        bool isLong = false;
        SQLULEN precision = 0; // of a decimal
        SQLSMALLINT scale = 0;
        SQLBIGINT integer = 0;
        double real = 0;
        std::vector<char> buffer; // bytes, or text as UTF-16; its size is fixed when bound
        SQLLEN indicator = 0;
    };

    Kind kindOf(const QVariant &value) const;
    bool fits(const std::vector<QVariant> &values, SQLSMALLINT expected) const;
    Parameter sized(const QVariant &value) const;
    static void fill(Parameter &parameter, const QVariant &value);
    SQLRETURN bindOne(SQLHSTMT stmt, SQLUSMALLINT number, Parameter &parameter);
    NullType nullType(SQLHSTMT stmt, SQLUSMALLINT number);

    std::vector<Parameter> m_values;
    bool m_bound = false;
    bool m_keep = true;
    bool m_sqlServer = true;
    std::vector<std::optional<NullType>> m_nullTypes;
};

} // namespace sabt::db::odbc
