#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "db/Connection.h"
#include "schooldb/StudentCode.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace sabt {

class SchoolConnection;

// The tables a code merge works on, read from the catalog once per
// operation: every table with a studentcode column, in ascending name order,
// with its primary-key columns other than studentcode and StudentPhoto (both
// compared without regard to case). A table without such key columns has
// none here: its primary key is studentcode alone, or it has none.
struct StudentCodeTables {
    struct Table {
        QString name;
        QString codeColumn; // the studentcode column as the table spells it
        QStringList keyColumns; // in ascending order of name
        QStringList generated; // columns the database writes itself (TableCatalog)
        QStringList columns; // every column, as the catalog names them
    };
    std::vector<Table> tables;

    static StudentCodeTables read(SchoolConnection &connection);
};

// Moves every row of the incorrect code to the correct code, table by table:
// a row of the incorrect code that collides with a row of the correct code
// (equal key columns; for a table without key columns, any row of the
// correct code) is deleted, the rest are moved. All or nothing, in one
// transaction that commits through the gate, the rows deleted and moved in
// the journal first. Refuses two codes that are equal as numbers. The record
// lists the rows deleted and moved per table, and the rows as they were.
// With preview the same statements run and are rolled back, so the record
// tells what the merge would do.
ChangeRecord mergeStudentCodes(SchoolConnection &connection, const StudentCodeTables &tables,
    StudentCode incorrect, StudentCode correct, ChangeGate &gate, bool preview = false);

// Two codes to merge: the rows of incorrect go to correct.
struct CodePair {
    StudentCode incorrect;
    StudentCode correct;
};

// The merge's statements for one set of tables, prepared once and run for
// one pair of codes after another, or for many pairs at once: the
// national-code conversion runs it for every student of its list. run()
// works inside the connection's open transaction and never commits; the
// caller commits or rolls back. The rows come from the statements that
// delete and move them (SQL Server: OUTPUT into temporary tables made when
// the merge is made, so make it before the transaction begins; SQLite: read
// in the transaction that then writes, which no other connection can write
// between). Throws sabt::Error.
class CodeMerge {
public:
    CodeMerge(SchoolConnection &connection, const StudentCodeTables &tables);
    ~CodeMerge();
    CodeMerge(const CodeMerge &) = delete;
    CodeMerge &operator=(const CodeMerge &) = delete;

    // The tables changed, in table order, and the rows of the incorrect code
    // as they were: those deleted, and those moved. Refuses codes that are
    // equal as numbers.
    ChangeRecord run(StudentCode incorrect, StudentCode correct);

    // Every pair merged as run() merges it, with the same result as one
    // pair after another, as long as no code is in two pairs (refused): the
    // pairs go into a temporary table, and one set of statements per table
    // works on them all (on SQL Server one batch for every table, of up to
    // a thousand pairs). The record lists each table's rows in the order of
    // the pairs, table by table, the deleted before the moved. The merge
    // checks that no row is left at an incorrect code, and otherwise throws
    // naming the table. merged, when given, counts the pairs that had rows.
    ChangeRecord run(const std::vector<CodePair> &pairs, int *merged = nullptr);

private:
    struct Statements;
    int runStatements(const std::vector<CodePair> &pairs, ChangeRecord &record);
    int runBatches(const std::vector<CodePair> &pairs, ChangeRecord &record);

    SchoolConnection &m_connection;
    StudentCodeTables m_tables;
    std::unique_ptr<Statements> m_statements;
};

} // namespace sabt
