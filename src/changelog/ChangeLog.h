#pragma once

#include "ChangeRecord.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace sabt {

// The append-only change log of every change sabt makes to a school database:
// one line of JSON per change in the user's data folder, and beside it a
// SQLite journal of the rows each change deleted or moved, so that none is
// lost for good. Both are readable by the user only.
class ChangeLog {
public:
    // The log in the user's data folder (QStandardPaths::AppDataLocation).
    static ChangeLog &instance();
    // A log in folder: for tests.
    explicit ChangeLog(const QString &folder);

    // Appends the record: the time (UTC), the OS user, the server, database,
    // operation, inputs, rows per table and outcome; the rows before go into
    // the journal, under an entry the line names. Never throws: returns the
    // reason when the log could not be written, for the status bar or stderr.
    std::optional<QString> append(const ChangeRecord &record);

    const QString &folder() const { return m_folder; }
    QString logPath() const;
    QString journalPath() const;

private:
    QString m_folder;
};

} // namespace sabt
