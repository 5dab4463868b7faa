#include "OdbcDiagnostics.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace sabt::db::odbc {

namespace {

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

} // namespace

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

void throwKept(std::optional<DatabaseError> &kept)
{
    if (kept) {
        DatabaseError error = std::move(*kept);
        kept.reset();
        throw error;
    }
}

} // namespace sabt::db::odbc
