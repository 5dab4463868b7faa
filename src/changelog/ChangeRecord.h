#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sabt {

// What one operation did to one table.
struct TableChange {
    QString table;
    std::int64_t deleted = 0;
    std::int64_t moved = 0; // rows given another student code
    std::int64_t written = 0; // rows inserted or updated in place
    // Rows the database refused, for an operation that goes on past them
    // (the reference restore); none for the others.
    std::optional<std::int64_t> refused = std::nullopt;
};

// Rows of one table that a change deleted, moved, overwrote or added: what
// the journal keeps so that the change can be reversed.
//
// - Deleted: every column of each row as it was.
// - Moved: every column of each row as it was, and the student code the row
//   was given (movedTo); codeColumn names the code column and keyColumns the
//   columns that, with the new code, find the row again. emptiedCode: the
//   change left the old codes no row in the table (a merge moves or deletes
//   every row of the code it merges away).
// - Overwritten: every column of each row as it was (rows) and as the
//   change left it (written); keyColumns find the row.
// - Added: every column of each row the change inserted, as it left it;
//   keyColumns find the row.
// - AddedRowids: rows a set-based insert added to a SQLite table, found by
//   their rowids: each of rows is a range {first, last} of rowids, every
//   rowid of it a row the change added; rowHashes holds a db::RowHash of
//   each such row as the change left it (its columns, in that order),
//   eight bytes a row in the order of the ranges. keyColumns name the
//   table's key, for an undo's refusal. (See AddedRowids.h.)
struct TableRows {
    enum class Kind { Deleted, Moved, Overwritten, Added, AddedRowids };

    TableRows() = default;
    explicit TableRows(QString table, QStringList columns = {}, std::vector<std::vector<QVariant>> rows = {},
        Kind kind = Kind::Deleted)
        : table(std::move(table))
        , columns(std::move(columns))
        , rows(std::move(rows))
        , kind(kind)
    { }

    QString table;
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    Kind kind = Kind::Deleted;
    QStringList keyColumns;
    QString codeColumn;
    // Columns the database writes itself (rowversion, computed): left out
    // of the rows' digests and of an insert.
    QStringList generated;
    std::vector<std::int64_t> movedTo;
    bool emptiedCode = false;
    std::vector<std::vector<QVariant>> written;
    QByteArray rowHashes;

    // The rows the block stands for: one per row, or for AddedRowids the
    // rowids its ranges span.
    std::int64_t rowCount() const;
};

// One change that sabt made, or tried or previewed, on a school database:
// what the change log records. Operations fill the tables and the rows
// before; the log adds the outcome.
struct ChangeRecord {
    // Done, Failed, Cancelled and Previewed are what a run reports; Unknown
    // is what the log makes of a change whose program stopped between
    // writing its journal and learning whether the database committed.
    enum class Outcome { Done, Previewed, Failed, Cancelled, Unknown };

    QString operation; // "merge", "national-codes", "remove-student", ...
    QString server; // the server, or the SQLite folder
    QString database; // as the user chose it
    QJsonObject inputs; // the operation's inputs, never a password
    std::vector<TableChange> tables;
    std::vector<TableRows> before;
    Outcome outcome = Outcome::Done;
    QString error; // the error shown, for a failed operation
    // What a run that commits in parts had committed when it stopped
    // ("converted": students, "stored": photos, ...).
    QJsonObject committed;
    // What the user should know of a run that did its work (an undo that
    // left alone a part the database never had).
    QStringList notes;
};

// Adds the rows after the record's, joined with its last block when that
// block is of the same table and kind: the blocks stay in the order the
// change wrote them, which an undo walks backwards.
void addRows(std::vector<TableRows> &into, TableRows rows);
// Adds a table's counts to the record's, summed with the same table's.
void addCounts(std::vector<TableChange> &into, const TableChange &change);
// Adds part's tables and rows to record's.
void addRecord(ChangeRecord &record, ChangeRecord part);

} // namespace sabt
