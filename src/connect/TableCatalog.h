#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace sabt {

class SchoolConnection;

// The school's own tables (schema dbo) as the catalog names them, in
// ascending name order: what the code merge works on, and what an undo
// checks the journal's table and column names against before it writes a
// statement with them.
class TableCatalog {
public:
    struct Table {
        QString name;
        QStringList columns;
        QStringList keyColumns; // the primary key, in the catalog's order
        QString codeColumn; // the studentcode column as the table spells it; empty when none
        bool hasIdentity = false; // SQL Server: a column the server numbers (readIdentities())
        // Columns whose values the server makes and no insert can give
        // (readGenerated()): rowversion and computed columns, SQLite's
        // generated columns (which columns leaves out; SELECT * gives them).
        QStringList generated;
    };

    static TableCatalog read(SchoolConnection &connection);
    // Marks the tables that have an identity column (none on SQLite).
    void readIdentities(SchoolConnection &connection);
    // Reads each table's generated columns.
    void readGenerated(SchoolConnection &connection);

    const std::vector<Table> &tables() const { return m_tables; }
    // The table of that name, without regard to case; null when none.
    const Table *find(const QString &name) const;

    // The catalog's spelling of a column of table; empty when it has none.
    static QString column(const Table &table, const QString &name);
    // Those of columns an insert into table can give values for, in their
    // order: all but its generated columns.
    static QStringList insertable(const Table &table, const QStringList &columns);

private:
    std::vector<Table> m_tables;
};

} // namespace sabt
