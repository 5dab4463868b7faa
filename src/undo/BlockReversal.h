#pragma once

#include "ReversalChecks.h"
#include "changelog/ChangeJournal.h"
#include "changelog/ChangeRecord.h"
#include "connect/TableCatalog.h"

namespace sabt {

class Dialect;
class SchoolConnection;

// Reverses journal blocks one at a time on the connection, inside the
// transaction its caller holds, and adds what each reversal deleted, moved,
// overwrote and added to the record, in the order written, so that the
// undo can itself be undone:
// - rows the change deleted are inserted again, every column as it was;
// - rows it moved to another student code are moved back, the last pair of
//   codes first;
// - rows it overwrote get their old values back;
// - rows it added are deleted (by their rowids for an AddedRowids block).
// Every row of a block is checked to be as the change left it (by its
// digest), and no row may stand where one is put back: otherwise
// UndoRefused is thrown. The journal's table and column names are taken only
// when the catalog has them.
class BlockReversal {
public:
    BlockReversal(SchoolConnection &connection, ChangeRecord &record);

    void reverse(const JournalBlock &block);

    // Whether the database holds none of the block's writes: every row it
    // deleted, moved or overwrote still as it was before the change, none
    // it added there. What tells a part that never committed.
    bool neverWritten(const JournalBlock &block);

private:
    const TableCatalog::Table &tableOf(const QString &name) const;
    QString qualified(const TableCatalog::Table &table) const;
    TableRows select(
        const TableCatalog::Table &table, const QString &where, const std::vector<QVariant> &binds);
    // The rows that stand where row (of columns) would be: those of its key,
    // or of its student code in a table without a key.
    TableRows rowsAt(
        const TableCatalog::Table &table, const QStringList &columns, const std::vector<QVariant> &row);

    void insertAgain(const TableCatalog::Table &table, const JournalBlock &block);
    void moveBack(const TableCatalog::Table &table, const JournalBlock &block);
    void writeBack(const TableCatalog::Table &table, const JournalBlock &block);
    void removeAdded(const TableCatalog::Table &table, const JournalBlock &block);

    SchoolConnection &m_connection;
    const Dialect &m_dialect;
    TableCatalog m_catalog;
    ChangeRecord &m_record;
};

} // namespace sabt
