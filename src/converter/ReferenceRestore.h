#pragma once

#include "ReferenceCopy.h"
#include "changelog/ChangeLog.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace sabt {

class SchoolConnection;
namespace db {
class Connection;
}

struct RestoredTable {
    QString localTable;
    QString destination;
    std::int64_t written = 0;
    std::int64_t refused = 0;
};

struct RestoreResult {
    std::vector<RestoredTable> tables; // in the order they were restored
    // One line per problem: a row refused, a value stored as null.
    QStringList log;
    bool stopped = false; // progress asked to stop; the table then being restored got no row
    // Why the change log could not be written; the restore stands either way.
    std::optional<QString> logProblem;

    bool allWritten() const;
    // One line for the status bar: the tables, rows written and refused.
    QString summary() const;
};

// Adds the rows of the local tables to the school database's tables for its
// kind (see restorePairs()), in order. Every local row goes into the
// destination (on SQL Server its bare name, in the connection's default
// schema; on SQLite the school's table), setting the destination columns
// whose names equal a local column's name without regard to case; a local
// column the destination has no column of that name for goes into the
// column the copy read it from (regionname into Name, see
// renamedColumns()); other destination columns keep their defaults, other
// local columns are dropped. A value a numeric column cannot take is stored
// as null and logged; a row the destination refuses is logged and skipped.
// Each destination table is one transaction, committed with the rows that
// went in, through the journal (the rows written, so that they can be taken
// back). On SQLite the file is attached to the school connection and each
// table goes in by one statement over the whole table (restoreWholeTable()),
// the journal keeping the rowids the rows took; a table one statement cannot
// restore (a row refused) goes row by row, with the same log. A local or
// destination table that is missing throws, as does a server that rolls the
// transaction back; the tables restored before stay, and the log says failed
// with how many. The run goes to the change log (operation
// "reference-restore", inputs the file), each table with its rows written
// and refused.
RestoreResult restoreReferenceTables(SchoolConnection &school, int kind, db::Connection &local,
    const QString &localPath, const ReferenceProgress &progress = {},
    ChangeLog &changeLog = ChangeLog::instance());

} // namespace sabt
