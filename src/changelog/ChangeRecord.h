#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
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

// Rows of one table as they were before an operation deleted or moved them,
// every column.
struct TableRows {
    QString table;
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
};

// One change that sabt made, or tried or previewed, on a school database:
// what the change log records. Operations fill the tables and the rows
// before; the caller (the window or the command line) adds the outcome and
// hands it to the log.
struct ChangeRecord {
    enum class Outcome { Done, Previewed, Failed };

    QString operation; // "merge", "national-codes", "remove-student", ...
    QString server; // the server, or the SQLite folder
    QString database; // as the user chose it
    QJsonObject inputs; // the operation's inputs, never a password
    std::vector<TableChange> tables;
    std::vector<TableRows> before;
    Outcome outcome = Outcome::Done;
    QString error; // the error shown, for a failed operation
};

} // namespace sabt
