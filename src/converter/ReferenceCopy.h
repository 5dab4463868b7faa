#pragma once

#include "ReferenceSteps.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace sabt {

class SchoolConnection;
namespace db {
class Connection;
}

// Told after every batch of rows copied into a local table: the table and
// its rows so far; answers false to stop.
using ReferenceProgress = std::function<bool(const QString &table, std::int64_t rows)>;

struct CopiedTable {
    QString table;
    std::int64_t rows = 0;
};

struct CopyResult {
    std::vector<CopiedTable> tables; // in the order they were copied
    bool stopped = false; // progress asked to stop; the table then being copied kept its rows
};

// Rows copied between two calls of progress.
constexpr std::int64_t referenceBatchRows = 1000;

// Copies the reference tables of the ticked boxes from the school database
// of that kind into the local file, step after step (see copySteps()). Each
// local table is replaced in one transaction of the local file: dropped,
// created with the result's column types and the step's column names (see
// CopyStep::localColumnName()), and filled with every
// row; a failure or a stop leaves the table as it was. On SQLite the file is
// attached to the school connection and each table filled by one statement
// (INSERT ... SELECT). A statement that
// fails on the school database throws its error; the tables copied before
// stay.
CopyResult copyReferenceTables(SchoolConnection &school, int kind, const QList<ReferenceBox> &boxes,
    db::Connection &local, const ReferenceProgress &progress = {});

} // namespace sabt
