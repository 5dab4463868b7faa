#pragma once

#include "ColumnType.h"
#include "DatabaseError.h"
#include "OdbcApi.h"

#include <QVariant>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace sabt::db::odbc {

// How a column is read: each as the C type that carries it whole. A
// decimal comes as its text; on SQL Server a date or date and time through
// ODBC's structures, and a time or a date and time with its offset as the
// driver's text (FreeTDS reads neither into SQL Server's own structures).
enum class ColumnKind { Integer, Real, Decimal, Text, Bytes, Date, DateTime, Time, DateTimeOffset };

struct Column {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    SQLULEN precision = 0; // a decimal's digits
    SQLSMALLINT scale = 0; // digits after the point, of a decimal or a time
    ColumnType type;
};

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

// Reads the results of a statement handle: describes the current one, and
// fetches its rows, each read whole. A failure calls fail, which throws the
// handle's diagnostics.
class ResultReader {
public:
    // sqlServer: the driver speaks to SQL Server, whose dates and times are
    // read as their types; other drivers' as their text.
    ResultReader(const SQLHSTMT &stmt, std::function<void()> fail, bool sqlServer)
        : m_stmt(stmt)
        , m_fail(std::move(fail))
        , m_sqlServer(sqlServer)
    { }

    // The current result of the driver: its columns, or the rows it changed.
    Result describe();
    // Fetches the next row of the driver's current result and reads it whole;
    // false when there is none.
    bool fetchRow(const std::vector<Column> &columns, Row &row);

private:
    QVariant readColumn(SQLUSMALLINT column, const Column &kind);
    QVariant readDate(SQLUSMALLINT column, const Column &described);
    QVariant readText(SQLUSMALLINT column);
    QVariant readBytes(SQLUSMALLINT column);
    [[noreturn]] void failed();

    const SQLHSTMT &m_stmt;
    std::function<void()> m_fail;
    bool m_sqlServer;
    std::vector<SQLWCHAR> m_textBuffer; // pieces of long values, kept between cells
    std::vector<char> m_bytesBuffer;
};

} // namespace sabt::db::odbc
