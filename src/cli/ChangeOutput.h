#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"

#include <QJsonObject>
#include <QString>
#include <functional>

namespace sabt {
class SchoolConnection;
}

namespace sabt::cli {

// What the output counts per table: the rows deleted and moved; for a
// change that adds rows, the rows written; for one that may do all three
// (an undo), each.
enum class TableCounts { DeletedMoved, Written, All };

// Runs a command's change the way every command that deletes or moves rows
// does: without yes, change(true) runs the change's statements and rolls them
// back; with yes, change(false) makes the change. The change goes through the
// change log as the window's changes do; a log that cannot be written is said
// on stderr and stops nothing. Then the change is printed table by table,
// rows deleted and moved (or written), after the fields extra() gives, once
// the change has run, as "name: value" lines; with json one object
// {"operation":...,"preview":...,"tables":[{"table":...,"deleted":n,
// "moved":n}]} (or {"table":...,"written":n}) with those fields. A failure is
// logged and thrown on. Returns the record.
ChangeRecord runChange(SchoolConnection &connection, const QString &operation, const QJsonObject &inputs,
    bool yes, bool json, const std::function<ChangeRecord(ChangeGate &gate, bool preview)> &change,
    const std::function<QJsonObject()> &extra = {}, TableCounts counts = TableCounts::DeletedMoved);

} // namespace sabt::cli
