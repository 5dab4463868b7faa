#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

namespace sabt {

class SchoolConnection;

// What the change log calls an undo, and its inputs: the id of the change
// it reverses.
QString undoOperation();
QJsonObject undoInputs(std::int64_t id);

// The log's entry of that id. Throws sabt::Error when the log has none.
JournalEntry findChange(const std::vector<JournalEntry> &entries, std::int64_t id);

// The undo done since that reverses the entry and stands (is not undone
// itself); 0 when there is none.
std::int64_t undoneBy(const std::vector<JournalEntry> &entries, std::int64_t id);

// Whether the connection is the database the entry was changed on: the same
// server and database (SQLite: the same file's folder and name).
bool isSameDatabase(const JournalEntry &entry, const SchoolConnection &connection);

// Reverses the change of that id on the connection, the one path of the
// window and the command line: run it through runLoggedChange() as
// undoOperation() with undoInputs(id). Refuses, throwing sabt::Error with
// the reason, and changing nothing:
// - a change not in the log, one that changed nothing or is still running,
//   a preview;
// - a change already undone by an undo that stands;
// - another database than the change's;
// - rows no longer as the change left them (UndoRefused).
// A change whose commit is not known (unknown) is undone part by part: its
// committed parts, and its part in doubt when its rows are there as it left
// them; a part in doubt none of whose rows are there is skipped and named in
// the record's notes, and a change none of whose parts reached the database
// is refused as such. One that failed or was cancelled after committing
// parts has those parts undone. A journal entry that is damaged is refused
// before anything is written.
ChangeRecord undoChange(
    SchoolConnection &connection, std::int64_t id, ChangeGate &gate, bool preview, ChangeLog &log);

// undoChange() through the change log: what the window runs.
LoggedChange runUndo(
    SchoolConnection &connection, std::int64_t id, bool preview, ChangeLog &log = ChangeLog::instance());

} // namespace sabt
