#pragma once

#include "ChangeGate.h"
#include "ChangeLog.h"
#include "ChangeRecord.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace sabt {

class SchoolConnection;

// A change that ran and what the change log made of it.
struct LoggedChange {
    ChangeRecord record;
    std::int64_t entry = 0; // its id in the log
    // Why the log could not be finished after the change committed; empty
    // when it was. The change stands, and its rows are in the journal.
    std::optional<QString> logProblem;
};

// Runs a change on the school database through the journal. The entry is
// opened first: a journal that cannot be written refuses the change before
// it runs. The change commits through the gate it is handed, which writes
// each part's rows to the journal before the database commits them. Then
// the entry is finished with the run's outcome: done, failed (with the
// error and what was committed before it), cancelled or previewed. A change
// that throws is logged failed and its error thrown on. The window and the
// command line run every change through here, into the user's log unless
// told another.
LoggedChange runLoggedChange(SchoolConnection &connection, const QString &operation,
    const QJsonObject &inputs, bool preview, const std::function<ChangeRecord(ChangeGate &)> &change,
    ChangeLog &log = ChangeLog::instance());

// For tests: called after a part's rows are in the journal and before the
// database commits them (to stop the process there, or fail the commit).
void setBeforeCommitHook(std::function<void()> hook);
// For tests: called after the database committed a part and the journal
// learned it.
void setAfterCommitHook(std::function<void()> hook);

} // namespace sabt
