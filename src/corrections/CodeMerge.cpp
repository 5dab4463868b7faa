/*
 * Merges student codes across the tables that have a code column: rows that would collide at the
 * correct code are deleted, the others get that code. StudentCodeTables::read() picks the tables,
 * the CodeMerge constructor prepares the statements, and run() checks the pairs and hands them to
 * runBatches() or runStatements(). Both gather the old rows per table and pass them to addTable(),
 * which fills the ChangeRecord. run() needs a transaction opened by its caller; for a single pair
 * that is mergeStudentCodes(), which also commits.
 */
#include "CodeMerge.h"

#include "MergeTableTexts.h"
#include "ServerMergeBatch.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace sabt {

namespace {

bool isNamed(const QString &name, QLatin1StringView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

const QLatin1StringView photoColumnName("StudentPhoto");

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
    // Both codes of a pair go into one set, so a code seen twice in either role is refused. With 5
    // to 7 and 7 to 9, merging in turn would carry the rows of 5 on to 9, while one set looks up
    // each row's code once and would send them to 7.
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
    // A table without changes leaves no entry, so an empty record.tables means the merge found no
    // rows; the national-code conversion counts its students by that.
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

// Adds the rows of one batch to those of the batches before, of the same
// table and kind.
void appendRows(TableRows &into, TableRows &from)
{
    // The collected block starts without columns and takes them from the first batch that has
    // some.
    if (into.columns.isEmpty())
        into.columns = from.columns;
    std::move(from.rows.begin(), from.rows.end(), std::back_inserter(into.rows));
    // movedTo runs parallel to rows, entry for entry, so both are appended in the same order.
    into.movedTo.insert(into.movedTo.end(), from.movedTo.begin(), from.movedTo.end());
}

} // namespace

StudentCodeTables StudentCodeTables::read(SchoolConnection &connection)
{
    TableCatalog catalog = TableCatalog::read(connection);
    // Must come before the loop, which copies each table's generated columns.
    catalog.readGenerated(connection);
    StudentCodeTables result;
    for (const TableCatalog::Table &table : catalog.tables()) {
        if (table.codeColumn.isEmpty())
            continue;
        Table merged { table.name, table.codeColumn, {}, table.generated, table.columns };
        for (const QString &key : table.keyColumns) {
            // The keys kept here decide what collides. A table keyed by studentcode and
            // StudentPhoto ends up with none, so there any row of the correct code makes the
            // incorrect code's rows collide.
            if (key != table.codeColumn && !isNamed(key, photoColumnName))
                merged.keyColumns << key;
        }
        // The order has no effect on collisions, since the key conditions are joined by AND; it
        // fixes the order in the statements and in the record.
        std::sort(merged.keyColumns.begin(), merged.keyColumns.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        result.tables.push_back(std::move(merged));
    }
    return result;
}

// SQL Server: one batch per set of pairs (ServerMergeBatch).
// SQLite: the pairs go into a temporary table (n, i, c), then four
// statements per table, prepared once, work on every pair at once: the rows
// of the incorrect codes in the order of the pairs, each with whether it
// collides and its pair (a table without one is left at that), the delete,
// the move, and the count of rows left at the incorrect codes.
struct CodeMerge::Statements {
    // Set on SQL Server only, where the members below stay empty; run() chooses its way by whether
    // this is null.
    std::unique_ptr<ServerMergeBatch> batch;
    std::unique_ptr<db::Statement> clearPairs, addPair;
    struct Table {
        std::unique_ptr<db::Statement> rows, remove, move, left;
    };
    // Parallel to m_tables.tables: runStatements() uses one index for both.
    std::vector<Table> tables;
};

CodeMerge::CodeMerge(SchoolConnection &connection, const StudentCodeTables &tables)
    : m_connection(connection)
    , m_tables(tables)
    , m_statements(std::make_unique<Statements>())
{
    const Dialect &dialect = connection.dialect();
    if (dialect.isSqlServer()) {
        m_statements->batch = std::make_unique<ServerMergeBatch>(connection, m_tables.tables);
        return;
    }
    const QString name = QStringLiteral("sabt_pairs");
    const QString pairs = dialect.tempTable(name);
    // The temporary table lasts as long as the connection, so a later CodeMerge may find it
    // already there. It must exist before the statements that name it are prepared. UNIQUE on i
    // lets the lookup of a row's correct code find at most one pair.
    connection.db().execute(dialect.tempTableIfMissing(
        name, QStringLiteral("n INTEGER PRIMARY KEY, i INTEGER NOT NULL UNIQUE, c INTEGER NOT NULL")));
    m_statements->clearPairs = connection.prepare(QStringLiteral("DELETE FROM ") + pairs);
    m_statements->addPair
        = connection.prepare(QStringLiteral("INSERT INTO %1 (n, i, c) VALUES (?, ?, ?)").arg(pairs));
    for (const StudentCodeTables::Table &table : m_tables.tables) {
        const MergeTableTexts s(dialect, table);
        // The SELECT joins the pairs and so can use their c directly; the DELETE and UPDATE have
        // no join and look the correct code up by a subquery. The SELECT ends each row with the
        // collision flag and n, in that order, which runStatements() relies on.
        m_statements->tables.push_back(
            { connection.prepare(
                  QStringLiteral("SELECT %3.*, %5, %1.n FROM %2 AS %1 INNER JOIN %4 ON %3.%6 = %1.i"
                                 " ORDER BY %1.n")
                      .arg(s.pairs, pairs, s.outer, s.name, s.collidesWith(s.pairs + QStringLiteral(".c")),
                          s.code)),
                connection.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 AND %3")
                                       .arg(s.name, s.ofPairs(pairs), s.collidesWith(s.correctOfRow(pairs)))),
                connection.prepare(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4")
                                       .arg(s.name, s.code, s.correctOfRow(pairs), s.ofPairs(pairs))),
                connection.prepare(
                    QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(s.name, s.ofPairs(pairs))) });
    }
}

CodeMerge::~CodeMerge() = default;

// Runs a set of one pair, then adds the operation and its inputs, which the set form leaves to its
// caller.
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
    // Outside a transaction the delete and the move would each be committed alone, and a failure
    // between them would leave rows deleted with the merge half done.
    if (!m_connection.db().inTransaction())
        throw Error(QStringLiteral("The merge runs only inside a transaction"));
    ChangeRecord record;
    const int withRows = m_statements->batch ? runBatches(pairs, record) : runStatements(pairs, record);
    if (merged)
        *merged = withRows;
    return record;
}

int CodeMerge::runBatches(const std::vector<CodePair> &pairs, ChangeRecord &record)
{
    // No code is in two pairs, so no batch's rows meet another's: each
    // table's rows of every batch go into one block, its deleted rows
    // before its moved ones, as one set of statements would leave them.
    std::vector<MergedRows> all;
    for (const StudentCodeTables::Table &table : m_tables.tables)
        all.push_back({ TableRows(table.name), TableRows(table.name) });
    // One flag per pair and not a running count, because a pair with rows in several tables counts
    // once.
    std::vector<bool> withRows(pairs.size(), false);
    // With a largestSet of 1000, 2500 pairs go as 0 to 999, 1000 to 1999 and 2000 to 2499. Each
    // batch numbers its flags from 0, so they are copied back at offset first.
    for (size_t first = 0; first < pairs.size(); first += ServerMergeBatch::largestSet) {
        const size_t end = std::min(pairs.size(), first + ServerMergeBatch::largestSet);
        const std::vector<CodePair> part(pairs.begin() + qsizetype(first), pairs.begin() + qsizetype(end));
        std::vector<bool> partRows(part.size(), false);
        std::vector<MergedRows> tables = m_statements->batch->run(part, partRows);
        std::copy(partRows.begin(), partRows.end(), withRows.begin() + qsizetype(first));
        // The batch's results are matched to the tables by position, so they must come in the
        // order of m_tables.tables.
        for (size_t t = 0; t < tables.size(); ++t) {
            appendRows(all[t].deleted, tables[t].deleted);
            appendRows(all[t].moved, tables[t].moved);
        }
    }
    for (size_t t = 0; t < m_tables.tables.size(); ++t)
        addTable(record, m_tables.tables[t], std::move(all[t].deleted), std::move(all[t].moved));
    return int(std::count(withRows.begin(), withRows.end(), true));
}

int CodeMerge::runStatements(const std::vector<CodePair> &pairs, ChangeRecord &record)
{
    // Empties what an earlier run left: n starts at 0 again, and old pairs would clash with the
    // new ones or be merged once more.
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
        // Read before anything is written, as afterwards the rows are gone or carry the new code.
        // The second reset ends the SELECT before its table changes.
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
            // A row read as (5, 1, 18, 0, 2) belongs to pairs[2], does not collide, and is
            // recorded as (5, 1, 18).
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
        // The delete must precede the move, which takes whatever is still at an incorrect code. If
        // 5 has rows with keys A and B and 7 has one with A, then A of 5 is deleted and B is
        // moved.
        s.remove->reset();
        const std::int64_t removed = s.remove->exec();
        s.move->reset();
        const std::int64_t movedCount = s.move->exec();
        s.left->reset();
        const bool noneLeft = s.left->next() && s.left->int64(0) == 0;
        s.left->reset();
        // The record was built from the rows read, so the writes must match it: of three rows with
        // one colliding, one must be deleted and two moved. The throw leaves the rollback to the
        // caller.
        if (removed != std::int64_t(deleted.rows.size()) || movedCount != std::int64_t(moved.rows.size())
            || !noneLeft)
            throw Error(rowsChangedDuringMerge(table.name));
        addTable(record, table, std::move(deleted), std::move(moved));
    }
    return int(std::count(withRows.begin(), withRows.end(), true));
}

ChangeRecord mergeStudentCodes(SchoolConnection &connection, const StudentCodeTables &tables,
    StudentCode incorrect, StudentCode correct, ChangeGate &gate, bool preview)
{
    // Declared before the transaction, so the transaction ends first and the prepared statements
    // are still there when it does.
    CodeMerge merge(connection, tables);
    db::Transaction transaction(connection.db());
    ChangeRecord record = merge.run(incorrect, correct);
    // Returning without a commit lets the transaction's destructor undo the writes; the record
    // keeps what they did.
    if (preview) {
        record.outcome = ChangeRecord::Outcome::Previewed;
        return record;
    }
    gate.commit(transaction, record.before);
    return record;
}

} // namespace sabt
