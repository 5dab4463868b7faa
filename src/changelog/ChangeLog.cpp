/*
 * Finds the journal in one folder and gives access to it. A writer calls open(), which makes the
 * folder first and hands over a ChangeJournal the caller owns; each reader builds a temporary one
 * for a single query. The readers look for the file before building it, so asking for entries when
 * none was written gives an empty list.
 */
#include "ChangeLog.h"

#include "PrivateFolder.h"
#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sabt {

ChangeLog &ChangeLog::instance()
{
    static ChangeLog log(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return log;
}

ChangeLog::ChangeLog(const QString &folder)
    : m_folder(folder)
{ }

QString ChangeLog::journalPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("journal.sqlite"));
}

std::unique_ptr<ChangeJournal> ChangeLog::open() const
{
    // With an empty folder journalPath() would be relative, and the journal would land in whatever
    // directory the program runs from.
    if (m_folder.isEmpty())
        throw Error(QStringLiteral(
            "دفتر تغييرات نوشته نشد: پوشه داده‌هاي كاربر معلوم "
            "نيست."));
    if (!makePrivateFolder(m_folder))
        throw Error(QStringLiteral("دفتر تغييرات نوشته نشد: پوشه «%1» ساخته نشد.")
                        .arg(QDir::toNativeSeparators(m_folder)));
    return std::make_unique<ChangeJournal>(journalPath());
}

std::vector<JournalEntry> ChangeLog::entries() const
{
    if (!QFileInfo::exists(journalPath()))
        return {};
    return ChangeJournal(journalPath()).entries();
}

std::vector<JournalBlock> ChangeLog::blocks(std::int64_t entry) const
{
    if (!QFileInfo::exists(journalPath()))
        return {};
    return ChangeJournal(journalPath()).blocks(entry);
}

std::vector<JournalBlock> ChangeLog::verifiedBlocks(std::int64_t entry) const
{
    if (!QFileInfo::exists(journalPath()))
        return {};
    return ChangeJournal(journalPath()).verifiedBlocks(entry);
}

} // namespace sabt
