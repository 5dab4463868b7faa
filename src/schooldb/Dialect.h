#pragma once

#include <QString>
#include <QStringList>

namespace sabt {

// The few SQL texts that differ between SQL Server and SQLite. Everything
// else is written once and reads the same in both.
class Dialect {
public:
    enum class Kind { SqlServer, Sqlite };

    explicit Dialect(Kind kind)
        : m_kind(kind)
    { }
    Kind kind() const { return m_kind; }
    bool isSqlServer() const { return m_kind == Kind::SqlServer; }

    // An identifier read from the catalog, quoted: [x] or "x".
    QString quote(const QString &identifier) const;
    // The table hint that makes a read in a transaction hold its rows, and
    // the range of its condition, to the transaction's end: " WITH (UPDLOCK,
    // HOLDLOCK)" on SQL Server. SQLite needs none: a transaction that reads
    // and then writes fails when another connection wrote in between.
    QString lockedRead() const;
    // The statements that open a savepoint of that name inside a
    // transaction, let it go once its work stands, and undo its work.
    // Letting go is nothing on SQL Server.
    QString savepoint(const QString &name) const;
    QString releaseSavepoint(const QString &name) const;
    QString rollbackToSavepoint(const QString &name) const;
    // expr converted to text of at most length characters.
    QString toText(const QString &expr, int length) const;
    // The name of a connection-local temporary table: #name or temp.name.
    QString tempTable(const QString &name) const;
    // The statement that makes tempTable(name) with the given column
    // definitions, when the connection has no table of that name yet.
    QString tempTableIfMissing(const QString &name, const QString &definitions) const;
    // A whole number's column type: INTEGER (a key of it is SQLite's rowid)
    // or bigint.
    QString wholeNumberType() const;
    // The statements, without parameters, that make tempTable(name) an empty
    // table with the columns of table (as dbo.Table), in its column order,
    // after dropping one of that name left on the connection. No column of it
    // is an identity column, so that OUTPUT ... INTO can fill it. Run without
    // parameters, the table lasts on the connection until it is dropped.
    // With columns (as the catalog names them) the copy has only those, in
    // that order; extra ("expr AS name", ...) adds columns after them.
    QStringList emptyTempCopy(const QString &name, const QString &table, const QStringList &columns = {},
        const QString &extra = {}) const;
    // Every column of the school's own tables (schema dbo) as the columns
    // tablename, columnname and inkey (1 for a primary-key column, else 0),
    // ordered by table name without regard to case; on SQL Server each
    // table's columns in the table's order.
    QString tableColumnsQuery() const;
    // The school's tables that have an identity column, as the column
    // tablename; empty on SQLite, which has none.
    QString identityColumnsQuery() const;

    // The catalog query for the tables that have every one of columnCount
    // columns, whatever the case of their names: the query binds the column
    // names in lower case, one "?" each, and returns schema_name and
    // table_name, each table once, ordered by table name. SQLite's tables are
    // those of the school file, attached as dbo.
    QString tablesWithColumns(int columnCount) const;

private:
    Kind m_kind;
};

} // namespace sabt
