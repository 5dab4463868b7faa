#pragma once

// The ODBC API as the database layer uses it: the headers (the Windows ones
// take their basic types from windows.h) and the conversions of wide text.
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

namespace sabt::db::odbc {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC wide characters must be UTF-16 code units");

// SQL Server's time and date-and-time-with-offset types, as its drivers
// describe them (SQL_SS_TIME2, SQL_SS_TIMESTAMPOFFSET).
constexpr SQLSMALLINT sqlServerTime = -154;
constexpr SQLSMALLINT sqlServerDateTimeOffset = -155;

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

inline SQLWCHAR *wide(const QString &text)
{
    return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

// Every unit as it came, a leading U+FEFF included.
inline QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString(reinterpret_cast<const QChar *>(text), length);
}

} // namespace sabt::db::odbc
