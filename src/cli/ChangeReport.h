#pragma once

#include "changelog/ChangeRecord.h"
#include "connect/ConnectionSettings.h"

#include <QJsonObject>

namespace sabt::cli {

// What a command that deletes or moves rows prints: the rows deleted and
// moved table by table, and whether it was only a preview, after the fields
// of extra as "name: value" lines. With json, one object
// {"tables":[{"table":...,"deleted":n,"moved":n}],"preview":...} with the
// fields of extra.
void printChanges(const ChangeRecord &record, bool json, const QJsonObject &extra = {});

// Fills in where the change was made and hands the record to the change log;
// a log that cannot be written is reported on stderr and stops nothing.
void logChange(ChangeRecord record, const ConnectionSettings &settings);

} // namespace sabt::cli
