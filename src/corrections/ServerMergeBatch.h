#pragma once

#include "CodeMerge.h"

#include <map>
#include <memory>
#include <vector>

namespace sabt {

// One table's rows of a set of pairs that a merge deleted and moved, as they
// were, each in the order of the pairs; the moved rows with their movedTo.
struct MergedRows {
    TableRows deleted;
    TableRows moved;
};

// SQL Server's merge of a set of pairs, one batch for them all: the batch
// puts the pairs into a temporary table, then for each table deletes the
// rows of the incorrect codes that collide with a row of their correct code
// and moves the rest, handing both to temporary copies of the table (OUTPUT
// deleted ... INTO), which it returns with how many rows are left at the
// incorrect codes. The copies hold the columns an insert can give: no
// rowversion, no computed column. A table without a row of an incorrect
// code is left alone: no statement changes it, no trigger fires. The batch
// is prepared once per number of pairs.
class ServerMergeBatch {
public:
    // At most this many pairs go into one batch: two values each, within the
    // server's 2,100 parameters and 1,000 rows of one VALUES list.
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
    QString batchText(size_t pairs) const;

    SchoolConnection &m_connection;
    std::vector<StudentCodeTables::Table> m_tables;
    std::vector<QString> m_tableTexts;
    std::map<size_t, std::unique_ptr<db::Statement>> m_batches;
};

} // namespace sabt
