#pragma once

#include "ChangeRecord.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace sabt {

class Dialect;

namespace db {
class Connection;
class Statement;
} // namespace db

// Rows of one table found by their key, read in a change's transaction
// before and after the change writes them: what the journal keeps of a row
// the change overwrote or added. The first read holds the row, and its
// key's range, to the transaction's end (Dialect::lockedRead()), so nothing
// else writes it between the two reads.
class RowImage {
public:
    // table as the statements name it (dbo.Table); name as the record does.
    RowImage(db::Connection &db, const Dialect &dialect, const QString &table, const QString &name,
        const QStringList &keyColumns);
    ~RowImage();
    RowImage(const RowImage &) = delete;
    RowImage &operator=(const RowImage &) = delete;

    // The rows of this key as they are now, before the change writes them
    // (none or one, for a key that is the table's own), with columns().
    const std::vector<std::vector<QVariant>> &before(const std::vector<QVariant> &key);
    // The same row after the change wrote it: overwritten when it was there
    // before, added when it was not, nothing when it is unchanged or gone.
    void after();

    // The columns of the rows read, in the order the table gives them.
    const QStringList &columns() const { return m_columns; }

    // The rows overwritten and added so far, in the order they were written
    // (a row added, then overwritten, is two blocks), and then none.
    std::vector<TableRows> take();

private:
    std::vector<std::vector<QVariant>> read(db::Statement &query);

    QString m_name;
    QStringList m_keyColumns;
    std::unique_ptr<db::Statement> m_lockedRead;
    std::unique_ptr<db::Statement> m_read;
    std::vector<QVariant> m_key;
    std::vector<std::vector<QVariant>> m_before;
    QStringList m_columns;
    std::vector<TableRows> m_rows;
};

} // namespace sabt
