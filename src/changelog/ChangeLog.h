#pragma once

#include "ChangeRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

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
    // the journal, under an entry the line names. A previewed change keeps no
    // rows: it changed none. The folder is made when missing. Never throws:
    // returns the reason when the log or the journal could not be written,
    // for the status bar or stderr.
    std::optional<QString> append(const ChangeRecord &record);

    // The log's lines, oldest first. A damaged line is skipped with a note
    // that names it; a missing log has no lines. Throws sabt::Error when the
    // log cannot be opened.
    struct Reading {
        std::vector<QJsonObject> lines;
        QStringList notes;
    };
    Reading read() const;

    // The rows a journal entry keeps, table by table, each value of the type
    // it had (null, 64-bit integer, real, text or bytes). Throws sabt::Error
    // when the journal cannot be read; an unknown entry has no rows.
    std::vector<TableRows> journalRows(std::int64_t entry) const;

    const QString &folder() const { return m_folder; }
    QString logPath() const;
    QString journalPath() const;

private:
    std::optional<QString> makeFolder() const;
    std::optional<QString> writeLine(const QByteArray &line) const;

    QString m_folder;
};

} // namespace sabt
