#pragma once

#include "ChangeLog.h"
#include "ChangeRecord.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace sabt {

class SchoolConnection;

// A change that ran and what the change log made of it.
struct LoggedChange {
    ChangeRecord record;
    // Why the log could not be written; empty when it was. The change
    // stands either way.
    std::optional<QString> logProblem;
};

// Runs a change on the school database and appends it to the change log:
// done, previewed, or failed with the error shown. A failure is logged and
// then thrown on, with a line saying so when the log could not be written
// either. The window and the command line run every change through here,
// into the user's log unless told another.
LoggedChange runLoggedChange(SchoolConnection &connection, const QString &operation,
    const QJsonObject &inputs, bool preview, const std::function<ChangeRecord()> &change,
    ChangeLog &log = ChangeLog::instance());

} // namespace sabt
