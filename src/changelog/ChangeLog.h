#pragma once

#include "ChangeJournal.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace sabt {

// The change log of every change sabt makes, tries or previews on a school
// database, and the journal of what each deleted, moved, overwrote or added:
// one SQLite file, journal.sqlite, in the user's data folder, readable by
// the user only (the folder too).
class ChangeLog {
public:
    // The log in the user's data folder (QStandardPaths::AppDataLocation).
    static ChangeLog &instance();
    // A log in folder: for tests.
    explicit ChangeLog(const QString &folder);

    // Opens the journal for writing, making the folder (0700) when missing.
    // Throws sabt::Error naming the folder or the file.
    std::unique_ptr<ChangeJournal> open() const;

    // Every entry, oldest first; those a stopped program left pending are
    // settled first (ChangeJournal::entries()). No journal has no entries.
    // Throws sabt::Error naming the file when it cannot be read.
    std::vector<JournalEntry> entries() const;
    // What an entry keeps, table by table in the order it was written.
    std::vector<JournalBlock> blocks(std::int64_t entry) const;
    // The blocks, the entry checked whole first (ChangeJournal::verifiedBlocks()).
    std::vector<JournalBlock> verifiedBlocks(std::int64_t entry) const;

    const QString &folder() const { return m_folder; }
    QString journalPath() const;

private:
    QString m_folder;
};

} // namespace sabt
