#pragma once

#include "CodeMerge.h"

#include <memory>
#include <vector>

namespace sabt {

// One table's rows of a set of pairs that a merge deleted and moved, as they
// were, each in the order of the pairs; the moved rows with their movedTo.
struct MergedRows {
    TableRows deleted;
    TableRows moved;
};

// SQL Server's merge of a set of pairs: the pairs go into a temporary
// table, then one batch, the same text for any number of pairs, does every
// table. For a table with a row of an incorrect code it deletes the rows
// that collide with a row of their correct code and moves the rest, handing
// both to a temporary copy of the table (OUTPUT deleted ... INTO, with
// whether the row was moved), which it returns; a table without one is left
// alone: no statement changes it, no trigger fires. The batch ends with how
// many rows are left at the incorrect codes in each table. The copies hold
// the columns an insert can give: no rowversion, no computed column.
class ServerMergeBatch {
public:
    // At most this many pairs go into one batch: its rows come back whole,
    // and a batch holds the tables it changes until the transaction ends.
    static constexpr size_t largestSet = 1000;

    // Makes the temporary tables, by a text without parameters so that they
    // last on the connection: make it before the transaction begins.
    ServerMergeBatch(SchoolConnection &connection, const std::vector<StudentCodeTables::Table> &tables);
    ~ServerMergeBatch();
    ServerMergeBatch(const ServerMergeBatch &) = delete;
    ServerMergeBatch &operator=(const ServerMergeBatch &) = delete;

    // Runs the batch for pairs (no code in two of them, at most largestSet)
    // in the connection's open transaction: each table's rows, in table
    // order. withRows[n] is set when pair n had a row. Throws sabt::Error,
    // naming the table when a row is left at an incorrect code.
    std::vector<MergedRows> run(const std::vector<CodePair> &pairs, std::vector<bool> &withRows);

private:
    SchoolConnection &m_connection;
    std::vector<StudentCodeTables::Table> m_tables;
    std::unique_ptr<db::Statement> m_clearPairs;
    std::unique_ptr<db::Statement> m_merge;
};

} // namespace sabt
