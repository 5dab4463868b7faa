#include "CodeMerge.h"

#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <algorithm>
#include <unordered_set>

namespace sabt {

namespace {

bool isNamed(const QString &name, QLatin1StringView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

const QLatin1StringView photoColumnName("StudentPhoto");

// The names one table's merge statements use, for both dialects.
struct TableStatements {
    QString name; // dbo.Table
    QString code; // the code column, quoted
    QString outer; // the table's bare name, which the statements use for the outer row
    QString inner; // an alias for the same table inside them
    QString pairs; // an alias for the pairs (SQLite)
    QString sameKeys; // " AND inner.key = outer.key" for every key column

    // The outer row, of the incorrect code, collides with a row of the
    // correct code: the same key columns, or any row for a table without
    // them.
    QString collidesWith(const QString &correct) const
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS %2 WHERE %2.%3 = %4%5)")
            .arg(name, inner, code, correct, sameKeys);
    }
};

// An alias that is not the table's own name, which the statements use for
// the outer row.
QString aliasBeside(const QString &table, const QString &alias)
{
    return table.compare(alias, Qt::CaseInsensitive) == 0 ? alias + alias : alias;
}

TableStatements tableStatements(const Dialect &dialect, const StudentCodeTables::Table &table)
{
    TableStatements s;
    s.name = QStringLiteral("dbo.") + dialect.quote(table.name);
    s.code = dialect.quote(table.codeColumn);
    s.outer = dialect.quote(table.name);
    s.inner = dialect.quote(aliasBeside(table.name, QStringLiteral("c")));
    s.pairs = dialect.quote(aliasBeside(table.name, QStringLiteral("p")));
    for (const QString &key : table.keyColumns)
        s.sameKeys += QStringLiteral(" AND %1.%2 = %3.%2").arg(s.inner, dialect.quote(key), s.outer);
    return s;
}

QString batchEnded()
{
    return QStringLiteral("پاسخ سرور به دستور اصلاح كد ناقص است.");
}

QString rowsChanged(const QString &table)
{
    return QStringLiteral(
        "رديف‌هاي جدول %1 در ميان ادغام تغيير كرد؛ چيزي تغيير "
        "نكرد.")
        .arg(table);
}

void refuseEqual(const CodePair &pair)
{
    if (pair.incorrect == pair.correct) {
        throw Error(QStringLiteral("كد ناصحيح و كد صحيح يكي است (%1). ادغام يك كد در خودش "
                                   "رديف‌هاي "
                                   "آن "
                                   "را "
                                   "پاك "
                                   "مي‌كند؛ چيزي تغيير نكرد.")
                        .arg(pair.correct.text()));
    }
}

// The pairs must be apart for one set of statements to do what one merge
// after another does.
void refuseShared(const std::vector<CodePair> &pairs)
{
    std::unordered_set<std::int64_t> codes;
    for (const CodePair &pair : pairs) {
        refuseEqual(pair);
        if (!codes.insert(pair.incorrect.value()).second || !codes.insert(pair.correct.value()).second)
            throw Error(QStringLiteral("Codes merged together must not share a code"));
    }
}

// Adds one table's rows deleted and moved (their movedTo filled) to the
// record.
void addTable(ChangeRecord &record, const StudentCodeTables::Table &table, TableRows deleted, TableRows moved)
{
    const auto deletedCount = std::int64_t(deleted.rows.size());
    const auto movedCount = std::int64_t(moved.rows.size());
    if (deletedCount == 0 && movedCount == 0)
        return;
    addCounts(record.tables, { table.name, deletedCount, movedCount, 0 });
    deleted.generated = table.generated;
    moved.generated = table.generated;
    moved.kind = TableRows::Kind::Moved;
    moved.codeColumn = table.codeColumn;
    moved.keyColumns = table.keyColumns;
    moved.emptiedCode = true;
    addRows(record.before, std::move(deleted));
    addRows(record.before, std::move(moved));
}

} // namespace

StudentCodeTables StudentCodeTables::read(SchoolConnection &connection)
{
    TableCatalog catalog = TableCatalog::read(connection);
    catalog.readGenerated(connection);
    StudentCodeTables result;
    for (const TableCatalog::Table &table : catalog.tables()) {
        if (table.codeColumn.isEmpty())
            continue;
        Table merged { table.name, table.codeColumn, {}, table.generated };
        for (const QString &key : table.keyColumns) {
            if (key != table.codeColumn && !isNamed(key, photoColumnName))
                merged.keyColumns << key;
        }
        std::sort(merged.keyColumns.begin(), merged.keyColumns.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        result.tables.push_back(std::move(merged));
    }
    return result;
}

// SQL Server: the whole merge as one batch, its texts per table one after
// another, run in the connection's transaction. The deleting and moving
// statements hand their rows to two temporary tables per table (OUTPUT
// deleted.* INTO), which the batch then returns: for each table the rows
// deleted, then the rows moved, as they were, then how many rows are left
// at the incorrect code. A table without a row of the
// incorrect code is left alone, as on SQLite: no statement changes it, no
// trigger fires.
// SQLite: the pairs go into a temporary table (n, i, c), then four
// statements per table, prepared once, work on every pair at once: the rows
// of the incorrect codes in the order of the pairs, each with whether it
// collides and its pair (a table without one is left at that), the delete,
// the move, and the count of rows left at the incorrect codes.
struct CodeMerge::Statements {
    std::unique_ptr<db::Statement> batch;
    std::unique_ptr<db::Statement> clearPairs, addPair;
    struct Table {
        std::unique_ptr<db::Statement> rows, remove, move, left;
    };
    std::vector<Table> tables;
};

CodeMerge::CodeMerge(SchoolConnection &connection, const StudentCodeTables &tables)
    : m_connection(connection)
    , m_tables(tables)
    , m_statements(std::make_unique<Statements>())
{
    const Dialect &dialect = connection.dialect();
    if (dialect.isSqlServer()) {
        QString batch = QStringLiteral("SET NOCOUNT ON;\nSET XACT_ABORT ON;\n"
                                       "DECLARE @i bigint = ?, @c bigint = ?;\n");
        QStringList copies;
        for (size_t t = 0; t < m_tables.tables.size(); ++t) {
            const TableStatements s = tableStatements(dialect, m_tables.tables[t]);
            const QString deletedName = QStringLiteral("sabt_deleted%1").arg(t);
            const QString movedName = QStringLiteral("sabt_moved%1").arg(t);
            const QString deleted = dialect.tempTable(deletedName);
            const QString moved = dialect.tempTable(movedName);
            copies << dialect.emptyTempCopy(deletedName, s.name) << dialect.emptyTempCopy(movedName, s.name);
            batch += QStringLiteral("DELETE FROM %1; DELETE FROM %2;\n"
                                    "IF EXISTS (SELECT 1 FROM %3 WHERE %4 = @i)\nBEGIN\n"
                                    "DELETE FROM %3 OUTPUT deleted.* INTO %1 WHERE %4 = @i AND %5;\n"
                                    "UPDATE %3 SET %4 = @c OUTPUT deleted.* INTO %2 WHERE %4 = @i;\n"
                                    "END\nSELECT * FROM %1;\nSELECT * FROM %2;\n"
                                    "SELECT count(*) AS sabt_left FROM %3 WHERE %4 = @i;\n")
                         .arg(deleted, moved, s.name, s.code, s.collidesWith(QStringLiteral("@c")));
        }
        // Made by one text without parameters, so that they last on the
        // connection: one round trip for them all.
        if (!copies.isEmpty())
            connection.db().execute(copies.join(QStringLiteral(";\n")));
        m_statements->batch = connection.prepare(batch);
        return;
    }
    const QString pairs = dialect.tempTable(QStringLiteral("sabt_pairs"));
    connection.db().execute(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sabt_pairs"
                       " (n INTEGER PRIMARY KEY, i INTEGER NOT NULL UNIQUE, c INTEGER NOT NULL)"));
    m_statements->clearPairs = connection.prepare(QStringLiteral("DELETE FROM ") + pairs);
    m_statements->addPair
        = connection.prepare(QStringLiteral("INSERT INTO %1 (n, i, c) VALUES (?, ?, ?)").arg(pairs));
    for (const StudentCodeTables::Table &table : m_tables.tables) {
        const TableStatements s = tableStatements(dialect, table);
        const QString correctOfRow = QStringLiteral("(SELECT %1.c FROM %2 AS %1 WHERE %1.i = %3.%4)")
                                         .arg(s.pairs, pairs, s.outer, s.code);
        const QString ofPairs = QStringLiteral("%1 IN (SELECT i FROM %2)").arg(s.code, pairs);
        m_statements->tables.push_back(
            { connection.prepare(
                  QStringLiteral("SELECT %3.*, %5, %1.n FROM %2 AS %1 INNER JOIN %4 ON %3.%6 = %1.i"
                                 " ORDER BY %1.n")
                      .arg(s.pairs, pairs, s.outer, s.name, s.collidesWith(s.pairs + QStringLiteral(".c")),
                          s.code)),
                connection.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 AND %3")
                                       .arg(s.name, ofPairs, s.collidesWith(correctOfRow))),
                connection.prepare(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
                                       .arg(s.name, s.code, correctOfRow, ofPairs)),
                connection.prepare(
                    QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(s.name, ofPairs)) });
    }
}

CodeMerge::~CodeMerge() = default;

ChangeRecord CodeMerge::run(StudentCode incorrect, StudentCode correct)
{
    ChangeRecord record = run({ { incorrect, correct } });
    record.operation = QStringLiteral("merge");
    record.inputs.insert(QStringLiteral("incorrect"), incorrect.text());
    record.inputs.insert(QStringLiteral("correct"), correct.text());
    return record;
}

ChangeRecord CodeMerge::run(const std::vector<CodePair> &pairs, int *merged)
{
    refuseShared(pairs);
    if (!m_connection.db().inTransaction())
        throw Error(QStringLiteral("The merge runs only inside a transaction"));
    ChangeRecord record;
    int withRows = 0;
    if (m_connection.dialect().isSqlServer()) {
        // No code is in two pairs, so no pair's rows meet another's: each
        // table's rows of every pair go into one block, its deleted rows
        // before its moved ones, as one set of statements would leave them.
        std::vector<TableRows> deleted;
        std::vector<TableRows> moved;
        for (const StudentCodeTables::Table &table : m_tables.tables) {
            deleted.emplace_back(table.name);
            moved.emplace_back(table.name);
        }
        for (const CodePair &pair : pairs)
            withRows += runBatch(pair, deleted, moved) ? 1 : 0;
        for (size_t t = 0; t < m_tables.tables.size(); ++t)
            addTable(record, m_tables.tables[t], std::move(deleted[t]), std::move(moved[t]));
    } else {
        withRows = runStatements(pairs, record);
    }
    if (merged)
        *merged = withRows;
    return record;
}

bool CodeMerge::mergesAtOnce() const
{
    return !m_connection.dialect().isSqlServer();
}

bool CodeMerge::runBatch(const CodePair &pair, std::vector<TableRows> &deleted, std::vector<TableRows> &moved)
{
    db::Statement &q = *m_statements->batch;
    q.reset();
    q.bindAll(pair.incorrect.value(), pair.correct.value());
    bool first = true;
    // Reads the next result set that has columns: the row counts of the
    // batch's other statements may come between them.
    const auto nextRows = [&](TableRows &rows) {
        for (;;) {
            if (!first && !q.nextResult())
                throw Error(batchEnded());
            first = false;
            const std::int64_t count = readRows(q, rows);
            if (q.columnCount() > 0)
                return count;
        }
    };
    bool hadRows = false;
    for (size_t t = 0; t < m_tables.tables.size(); ++t) {
        hadRows = nextRows(deleted[t]) > 0 || hadRows;
        const std::int64_t count = nextRows(moved[t]);
        moved[t].movedTo.resize(moved[t].rows.size(), pair.correct.value());
        hadRows = count > 0 || hadRows;
        // What is left at the incorrect code: none, unless a row slipped
        // past the statements (another session's write between them).
        TableRows left(m_tables.tables[t].name);
        nextRows(left);
        if (left.rows.empty() || left.rows.front().empty() || left.rows.front().front().toLongLong() != 0)
            throw Error(rowsChanged(m_tables.tables[t].name));
    }
    while (q.nextResult()) {
        while (q.next()) { }
    }
    q.reset();
    return hadRows;
}

int CodeMerge::runStatements(const std::vector<CodePair> &pairs, ChangeRecord &record)
{
    m_statements->clearPairs->reset();
    m_statements->clearPairs->exec();
    db::Statement &add = *m_statements->addPair;
    for (size_t n = 0; n < pairs.size(); ++n) {
        add.reset();
        add.bindAll(std::int64_t(n), pairs[n].incorrect.value(), pairs[n].correct.value());
        add.exec();
    }
    std::vector<bool> withRows(pairs.size(), false);
    for (size_t t = 0; t < m_tables.tables.size(); ++t) {
        Statements::Table &s = m_statements->tables[t];
        const StudentCodeTables::Table &table = m_tables.tables[t];
        TableRows all(table.name);
        s.rows->reset();
        readRows(*s.rows, all);
        s.rows->reset();
        if (all.rows.empty())
            continue;
        // The last two columns are whether the row collides and its pair.
        all.columns.resize(all.columns.size() - 2);
        TableRows deleted(table.name, all.columns);
        TableRows moved(table.name, all.columns);
        for (std::vector<QVariant> &row : all.rows) {
            const auto n = size_t(row.back().toLongLong());
            const bool collides = row[row.size() - 2].toLongLong() != 0;
            row.resize(row.size() - 2);
            withRows[n] = true;
            if (collides) {
                deleted.rows.push_back(std::move(row));
            } else {
                moved.rows.push_back(std::move(row));
                moved.movedTo.push_back(pairs[n].correct.value());
            }
        }
        s.remove->reset();
        const std::int64_t removed = s.remove->exec();
        s.move->reset();
        const std::int64_t movedCount = s.move->exec();
        s.left->reset();
        const bool noneLeft = s.left->next() && s.left->int64(0) == 0;
        s.left->reset();
        if (removed != std::int64_t(deleted.rows.size()) || movedCount != std::int64_t(moved.rows.size())
            || !noneLeft)
            throw Error(rowsChanged(table.name));
        addTable(record, table, std::move(deleted), std::move(moved));
    }
    return int(std::count(withRows.begin(), withRows.end(), true));
}

ChangeRecord mergeStudentCodes(SchoolConnection &connection, const StudentCodeTables &tables,
    StudentCode incorrect, StudentCode correct, ChangeGate &gate, bool preview)
{
    CodeMerge merge(connection, tables);
    db::Transaction transaction(connection.db());
    ChangeRecord record = merge.run(incorrect, correct);
    if (preview) {
        record.outcome = ChangeRecord::Outcome::Previewed;
        return record;
    }
    gate.commit(transaction, record.before);
    return record;
}

} // namespace sabt
