#pragma once

#include "db/ColumnType.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

namespace sabt {

namespace db {
class Statement;
}

// A destination column that takes the local column at index local.
struct ColumnPair {
    int local;
    QString localName;
    QString name;
    db::ColumnType::Kind kind;
    bool gradeFromBits = false; // the local value is a grade 1 to 6, the column takes its bit
};

// Every local column goes into the destination column of its name; one the
// destination lacks goes into the column the copy renamed it from (see
// renamedColumns()), when no local column of that name takes it. source
// reads the local table, destination the school table.
std::vector<ColumnPair> matchColumns(
    db::Statement &source, db::Statement &destination, const QString &localTable);

// The value a local value gives its destination column; empty, with why in
// problem, when the column cannot take it: a text that is no number for a
// numeric column. (SQL Server would end the whole transaction on such a
// value, SQLite would keep the text; both store null.)
std::optional<QVariant> restoredValue(const QVariant &local, const ColumnPair &pair, QString &problem);

// The restore log's lines: a value stored as null, a row not written.
QString nullValueLine(
    const QString &localTable, std::int64_t record, const QString &field, const QString &problem);
QString refusedRowLine(const QString &localTable, std::int64_t record, const QString &error);

} // namespace sabt
