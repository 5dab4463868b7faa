#pragma once

#include <QString>
#include <QStringList>

namespace sabt {

// A folder of SQLite school databases: the "server" of the SQLite provider.
// A database is a file of the folder ending in .sqlite, .sqlite3 or .db; its
// name is the file name without that extension.
class SchoolFolder {
public:
    // Throws sabt::Error when the folder does not exist.
    explicit SchoolFolder(const QString &folder);

    // The absolute path of the database file the name stands for. The name may
    // carry its extension or not; without one, the extensions are tried in the
    // order above. A file whose name matches exactly is preferred to one that
    // differs only in case. Throws sabt::Error when there is no such file or
    // the name is not a plain file name.
    QString findFile(const QString &database) const;

    // The names of the folder's databases, sorted without regard to case, no
    // duplicates.
    QStringList databaseNames() const;

    // "Niro12345.sqlite" -> "Niro12345"; empty when the extension is none of ours.
    static QString databaseNameOf(const QString &fileName);

private:
    QStringList databaseFiles() const;

    QString m_folder;
};

} // namespace sabt
