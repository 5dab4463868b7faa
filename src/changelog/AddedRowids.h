#pragma once

#include "ChangeRecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sabt {

namespace db {
class Connection;
class RowHashFold;
enum class ValueCheck;
} // namespace db

// The rows a set-based insert adds to a table of a SQLite school database,
// kept as the journal's cheap record of them (TableRows::Kind::AddedRowids):
// the ranges of rowids they took and a RowHash of each, taken inside SQLite
// where the connection allows (db/SqliteRowHashes.h), else from the rows
// read. Made in the insert's transaction, before and after the insert; a
// SQLite write transaction keeps every other writer out in between.
class AddedRowids {
public:
    // What the table (dbo.name) holds before the insert. None when the
    // table has no rowid to find its rows by: a table WITHOUT ROWID, or one
    // with columns named rowid, _rowid_ and oid.
    static std::optional<AddedRowids> before(db::Connection &db, const QString &name);

    // The rows the insert added, which it counted as inserted: every row of
    // a rowid above the greatest before it, and, in a table whose key is its
    // rowid (INTEGER PRIMARY KEY), every row that was not there before. None
    // when those rows are not as many as the insert counted: it then did
    // what rowids cannot tell (a REPLACE, a trigger writing the table).
    std::optional<TableRows> after(std::int64_t inserted);

    // The select list of the insert, the SQL of the value of each of the
    // columns it sets: on a connection of SQLite's C API, with the first of
    // them wrapped in a db::RowHashFold that hashes every row as the insert
    // writes it, so that after() reads no row. The list as it is when the
    // table leaves a column to a default or computes one. Call it for each
    // insert; the last one's rows are the ones after() keeps.
    //
    // checked: SQL of values the insert should take only as their checks
    // say (db::ValueCheck); when the fold takes them, checksValues() is
    // true and an insert that meets another value ends with an error, after
    // which valueFailedCheck() is true. Otherwise the caller checks them.
    QStringList hashedValues(const QStringList &columns, const QStringList &values,
        const std::vector<std::pair<QString, db::ValueCheck>> &checked = {});
    bool checksValues() const { return m_fold != nullptr && m_checksValues; }
    bool valueFailedCheck() const;

    // The table's columns, in its order.
    const QStringList &columns() const { return m_columns; }

private:
    AddedRowids(db::Connection &db, QString name);
    std::optional<TableRows> folded(std::int64_t inserted);
    TableRows ranges(const std::vector<std::pair<std::int64_t, std::uint64_t>> &rows) const;

    db::Connection *m_db;
    QString m_name;
    QString m_rowid;
    QStringList m_columns;
    QStringList m_keyColumns;
    QStringList m_types; // the columns' declared types
    bool m_allPlain = true; // no column computed or with a default
    std::shared_ptr<db::RowHashFold> m_fold;
    bool m_checksValues = false;
    bool m_keyIsRowid = false;
    std::optional<std::int64_t> m_greatest;
    bool m_keptBefore = false; // the rowids before are in a temporary table
};

// Where a rowid of a block's ranges is found: "rowid BETWEEN ? AND ?".
QString rowidRange(const QString &rowid);
// The rowid's name for a table of those columns; empty when each of its
// names is a column's.
QString rowidName(const QStringList &columns);

} // namespace sabt
