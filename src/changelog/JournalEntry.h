#pragma once

#include "ChangeRecord.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace sabt {

// A change as the journal keeps it: its log line and its state.
struct JournalEntry {
    std::int64_t id = 0;
    QString time; // UTC, ISO 8601 with milliseconds
    QString user;
    QString server;
    QString database;
    QString operation;
    QJsonObject inputs;
    // pending (a part written and its commit not yet known), running (parts
    // committed, more to come), done, failed, cancelled, previewed, unknown.
    QString state;
    QString error;
    // Rows per table, and what the run committed; for a run whose program
    // stopped, those of its committed parts.
    std::vector<TableChange> tables;
    QJsonObject committed;
    std::int64_t parts = 0; // parts committed
    std::int64_t rowsKept = 0;

    // As sabt log --json prints it: id, time, user, server, database,
    // operation, inputs, tables, outcome (the state), rowsKept, and error and
    // committed when there are any.
    QJsonObject toJson() const;
};

// Rows of one table as the journal keeps them. Deleted rows keep every
// column. Moved rows keep only what finds them again: the key columns'
// values, then the old code, then the new one; columns names every column of
// the table, for the digest. Overwritten rows keep the key columns and the
// old values (every column); added rows their key columns. Every row has a
// digest (rowDigest()): a deleted row of itself, the others of themselves as
// the change left them. An AddedRowids block keeps its ranges of rowids as
// rows ({first, last}) and one db::RowHash per rowid they span as digests.
struct JournalBlock {
    std::int64_t part = 0;
    QString table;
    TableRows::Kind kind = TableRows::Kind::Deleted;
    QStringList columns;
    QStringList keyColumns;
    QString codeColumn;
    bool emptiedCode = false; // see TableRows
    QStringList generated; // see TableRows
    std::vector<std::vector<QVariant>> rows;
    std::vector<QByteArray> digests;
};

// Rows per table as sabt log prints them, and back.
QJsonArray tablesJson(const std::vector<TableChange> &tables);
std::vector<TableChange> tablesOf(const QJsonArray &json);

// What blocks of rows count as per table: deleted, moved, and written
// (overwritten or added).
void addBlockCounts(std::vector<TableChange> &into, const std::vector<TableRows> &rows);

} // namespace sabt
