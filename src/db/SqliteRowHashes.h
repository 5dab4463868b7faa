#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace sabt::db {

class Connection;

// The SQL aggregate sabt_row_hashes(rowid, value, ...) on a connection of
// SQLite's C API: for every row, its rowid and the RowHash of its values,
// as bytes sorted by rowid (eight bytes of rowid, little-endian, then eight
// of hash, per row). Taken inside SQLite, the rows a set-based insert added
// are digested without reading them out one by one.
//
// Returns the aggregate's name once it is on the connection; an empty text
// for a connection that cannot take it (ODBC), whose rows are then read.
QString rowHashesFunction(Connection &connection);

// A column's affinity, as SQLite gives it from the column's declared type.
enum class Affinity { Blob, Text, Numeric, Integer, Real };

// What a value given to RowHashFold for checking must be: a null, an
// integer or a real of an integer's value within the 64-bit range
// (WholeNumber); a null, an integer or any real (Number).
enum class ValueCheck { WholeNumber, Number };
Affinity affinityOf(const QString &declaredType);

// The SQL function sabt_row_hash_fold(k, value, ...) while it lives, on a
// connection of SQLite's C API: called once for each row an insert writes,
// with the value the insert gives every column of the table (in the table's
// order), it keeps the RowHash of the row as the table will hold it (each
// value with its column's affinity applied, as SQLite applies it when it
// stores the row) and returns value k as it was given, to be stored. The
// rows an insert adds are then digested as it writes them.
class RowHashFold {
public:
    // rowidColumn: the column that is the table's rowid (INTEGER PRIMARY
    // KEY), or -1. checks: values the call takes after the columns' values,
    // each to be as its check says; one that is not ends the insert with an
    // error, and uncheckedValue() tells it.
    RowHashFold(Connection &connection, std::vector<Affinity> affinities, int rowidColumn,
        std::vector<ValueCheck> checks = {});
    ~RowHashFold();
    RowHashFold(const RowHashFold &) = delete;
    RowHashFold &operator=(const RowHashFold &) = delete;

    // False on a connection that cannot take the function (ODBC).
    bool active() const { return m_db != nullptr; }
    // The call for the insert's SELECT: values, the SQL of each column's
    // value, then of each value to check; returns the value of column k.
    QString call(int k, const QStringList &values, const QStringList &checked = {}) const;

    // The rows hashed, in the order written: each with its rowid (the rowid
    // column's value; 0 in a table without one) and its hash.
    const std::vector<std::pair<std::int64_t, std::uint64_t>> &rows() const { return m_rows; }
    // False when a row left its rowid to SQLite (a null in the rowid
    // column), or a value could not be hashed as stored.
    bool complete() const { return m_complete; }
    // Whether the insert ended at a value that failed its check.
    bool uncheckedValue() const { return m_unchecked; }

private:
    int arguments() const;
    static void fold(sqlite3_context *context, int count, sqlite3_value **values);

    sqlite3 *m_db = nullptr;
    std::vector<Affinity> m_affinities;
    int m_rowidColumn;
    std::vector<ValueCheck> m_checks;
    std::vector<std::pair<std::int64_t, std::uint64_t>> m_rows;
    bool m_complete = true;
    bool m_unchecked = false;
};

} // namespace sabt::db
