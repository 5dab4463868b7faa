#pragma once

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
    };
    std::vector<Table> tables;

    static StudentCodeTables read(SchoolConnection &connection);
};

// Moves every row of the incorrect code to the correct code, table by table:
// a row of the incorrect code that collides with a row of the correct code
// (equal key columns; for a table without key columns, any row of the
// correct code) is deleted, the rest are moved. All or nothing: one batch in
// one transaction on SQL Server, one transaction on SQLite. Refuses two codes
// that are equal as numbers. The record lists the rows deleted and moved per
// table, and the rows as they were. With preview the same statements run and
// are rolled back, so the record tells what the merge would do.
ChangeRecord mergeStudentCodes(SchoolConnection &connection, const StudentCodeTables &tables,
    StudentCode incorrect, StudentCode correct, bool preview = false);

// The merge's statements for one set of tables, prepared once and run for
// one pair of codes after another: the national-code conversion runs it for
// every student of its list. run() commits each merge on its own, unless a
// transaction is open already (a MergePreview's, or on SQLite the
// connection's): then the merge becomes part of it. Throws sabt::Error; a merge that fails leaves nothing of
// itself behind.
class CodeMerge {
public:
    CodeMerge(SchoolConnection &connection, const StudentCodeTables &tables);
    ~CodeMerge();
    CodeMerge(const CodeMerge &) = delete;
    CodeMerge &operator=(const CodeMerge &) = delete;

    // The tables changed, in table order, and the rows of the incorrect code
    // as they were. Refuses codes that are equal as numbers.
    ChangeRecord run(StudentCode incorrect, StudentCode correct);

private:
    struct Statements;
    ChangeRecord runBatch(StudentCode incorrect, StudentCode correct);
    ChangeRecord runStatements(StudentCode incorrect, StudentCode correct);

    SchoolConnection &m_connection;
    StudentCodeTables m_tables;
    std::unique_ptr<Statements> m_statements;
};

// A preview: while it lives, the merges run on the connection stay in one
// transaction, each seeing the ones before; it is rolled back at the end.
class MergePreview {
public:
    explicit MergePreview(SchoolConnection &connection);
    ~MergePreview();
    MergePreview(const MergePreview &) = delete;
    MergePreview &operator=(const MergePreview &) = delete;

private:
    SchoolConnection &m_connection;
    std::optional<db::Transaction> m_transaction;
};

} // namespace sabt
