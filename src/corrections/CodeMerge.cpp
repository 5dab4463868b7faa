#include "CodeMerge.h"

#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <algorithm>

namespace sabt {

namespace {

bool isNamed(const QString &name, QLatin1StringView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

const QLatin1StringView photoColumnName("StudentPhoto");

// The merge of one table, written once for both dialects: incorrect and
// correct stand for the two codes (variables in a batch, or "?" to bind).
struct TableStatements {
    QString name; // dbo.Table
    QString code; // the code column, quoted
    QString collides; // the condition of a row of the incorrect code that collides
};

// The inner table's alias: any name but the table's own, which the
// statement uses for the outer row.
QString innerAlias(const QString &table)
{
    return isNamed(table, QLatin1StringView("c")) ? QStringLiteral("cc") : QStringLiteral("c");
}

TableStatements tableStatements(const Dialect &dialect, const StudentCodeTables::Table &table,
    const QString &incorrect, const QString &correct)
{
    TableStatements s;
    s.name = QStringLiteral("dbo.") + dialect.quote(table.name);
    s.code = dialect.quote(table.codeColumn);
    const QString outer = dialect.quote(table.name);
    const QString inner = dialect.quote(innerAlias(table.name));
    QString exists
        = QStringLiteral("SELECT 1 FROM %1 AS %2 WHERE %2.%3 = %4").arg(s.name, inner, s.code, correct);
    for (const QString &key : table.keyColumns) {
        const QString column = dialect.quote(key);
        exists += QStringLiteral(" AND %1.%2 = %3.%2").arg(inner, column, outer);
    }
    s.collides = QStringLiteral("%1 = %2 AND EXISTS (%3)").arg(s.code, incorrect, exists);
    return s;
}

QString batchEnded()
{
    return QStringLiteral("پاسخ سرور به دستور اصلاح كد ناقص است.");
}

ChangeRecord newRecord(StudentCode incorrect, StudentCode correct)
{
    if (incorrect == correct) {
        throw Error(QStringLiteral("كد ناصحيح و كد صحيح يكي است (%1). ادغام يك كد در خودش "
                                   "رديف‌هاي "
                                   "آن "
                                   "را "
                                   "پاك "
                                   "مي‌كند؛ چيزي تغيير نكرد.")
                        .arg(correct.text()));
    }
    ChangeRecord record;
    record.operation = QStringLiteral("merge");
    record.inputs.insert(QStringLiteral("incorrect"), incorrect.text());
    record.inputs.insert(QStringLiteral("correct"), correct.text());
    return record;
}

// Adds one table's rows deleted and moved to the record.
void addTable(ChangeRecord &record, const StudentCodeTables::Table &table, TableRows deleted, TableRows moved,
    StudentCode correct)
{
    const auto deletedCount = std::int64_t(deleted.rows.size());
    const auto movedCount = std::int64_t(moved.rows.size());
    if (deletedCount == 0 && movedCount == 0)
        return;
    record.tables.push_back({ table.name, deletedCount, movedCount, 0 });
    moved.kind = TableRows::Kind::Moved;
    moved.codeColumn = table.codeColumn;
    moved.keyColumns = table.keyColumns;
    moved.emptiedCode = true;
    moved.movedTo.assign(moved.rows.size(), correct.value());
    addRows(record.before, std::move(deleted));
    addRows(record.before, std::move(moved));
}

// The rows of all that are not in some, as many times fewer as some has
// them.
std::vector<std::vector<QVariant>> without(
    std::vector<std::vector<QVariant>> all, const std::vector<std::vector<QVariant>> &some)
{
    for (const auto &row : some) {
        auto found = std::find(all.begin(), all.end(), row);
        if (found != all.end())
            all.erase(found);
    }
    return all;
}

} // namespace

StudentCodeTables StudentCodeTables::read(SchoolConnection &connection)
{
    const TableCatalog catalog = TableCatalog::read(connection);
    StudentCodeTables result;
    for (const TableCatalog::Table &table : catalog.tables()) {
        if (table.codeColumn.isEmpty())
            continue;
        Table merged { table.name, table.codeColumn, {} };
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
// deleted, then the rows moved, as they were. A table without a row of the
// incorrect code is left alone, as on SQLite: no statement changes it, no
// trigger fires.
// SQLite: four statements per table, prepared once: every row of the
// incorrect code (a table without one is left at that), the rows that
// collide, the delete and the move.
struct CodeMerge::Statements {
    std::unique_ptr<db::Statement> batch;
    struct Table {
        std::unique_ptr<db::Statement> all, collide, remove, move;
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
            const StudentCodeTables::Table &table = m_tables.tables[t];
            const TableStatements s
                = tableStatements(dialect, table, QStringLiteral("@i"), QStringLiteral("@c"));
            const QString deletedName = QStringLiteral("sabt_deleted%1").arg(t);
            const QString movedName = QStringLiteral("sabt_moved%1").arg(t);
            const QString deleted = dialect.tempTable(deletedName);
            const QString moved = dialect.tempTable(movedName);
            copies << dialect.emptyTempCopy(deletedName, s.name) << dialect.emptyTempCopy(movedName, s.name);
            batch += QStringLiteral("DELETE FROM %1; DELETE FROM %2;\n"
                                    "IF EXISTS (SELECT 1 FROM %3 WHERE %4 = @i)\nBEGIN\n"
                                    "DELETE FROM %3 OUTPUT deleted.* INTO %1 WHERE %5;\n"
                                    "UPDATE %3 SET %4 = @c OUTPUT deleted.* INTO %2 WHERE %4 = @i;\n"
                                    "END\nSELECT * FROM %1;\nSELECT * FROM %2;\n")
                         .arg(deleted, moved, s.name, s.code, s.collides);
        }
        // Made by one text without parameters, so that they last on the
        // connection: one round trip for them all.
        if (!copies.isEmpty())
            connection.db().execute(copies.join(QStringLiteral(";\n")));
        m_statements->batch = connection.prepare(batch);
        return;
    }
    const QString mark = QStringLiteral("?");
    for (const StudentCodeTables::Table &table : m_tables.tables) {
        const TableStatements s = tableStatements(dialect, table, mark, mark);
        m_statements->tables.push_back(
            { connection.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(s.name, s.code)),
                connection.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(s.name, s.collides)),
                connection.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(s.name, s.collides)),
                connection.prepare(
                    QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(s.name, s.code)) });
    }
}

CodeMerge::~CodeMerge() = default;

ChangeRecord CodeMerge::run(StudentCode incorrect, StudentCode correct)
{
    if (!m_connection.db().inTransaction())
        throw Error(QStringLiteral("The merge runs only inside a transaction"));
    return m_connection.dialect().isSqlServer() ? runBatch(incorrect, correct)
                                                : runStatements(incorrect, correct);
}

ChangeRecord CodeMerge::runBatch(StudentCode incorrect, StudentCode correct)
{
    ChangeRecord record = newRecord(incorrect, correct);
    db::Statement &q = *m_statements->batch;
    q.reset();
    q.bindAll(incorrect.value(), correct.value());
    bool first = true;
    // Reads the next result set that has columns: the row counts of the
    // batch's other statements may come between them.
    const auto nextRows = [&](const QString &table) {
        TableRows rows(table);
        for (;;) {
            if (!first && !q.nextResult())
                throw Error(batchEnded());
            first = false;
            readRows(q, rows);
            if (q.columnCount() > 0)
                return rows;
        }
    };
    for (const StudentCodeTables::Table &table : m_tables.tables) {
        TableRows deleted = nextRows(table.name);
        TableRows moved = nextRows(table.name);
        addTable(record, table, std::move(deleted), std::move(moved), correct);
    }
    while (q.nextResult()) {
        while (q.next()) { }
    }
    q.reset();
    return record;
}

ChangeRecord CodeMerge::runStatements(StudentCode incorrect, StudentCode correct)
{
    ChangeRecord record = newRecord(incorrect, correct);
    for (size_t t = 0; t < m_tables.tables.size(); ++t) {
        Statements::Table &s = m_statements->tables[t];
        const StudentCodeTables::Table &table = m_tables.tables[t];
        TableRows all { table.name, {}, {} };
        s.all->reset();
        s.all->bindAll(incorrect.value());
        readRows(*s.all, all);
        s.all->reset();
        if (all.rows.empty())
            continue;
        TableRows deleted { table.name, all.columns, {} };
        s.collide->reset();
        s.collide->bindAll(incorrect.value(), correct.value());
        readRows(*s.collide, deleted);
        s.collide->reset();
        s.remove->reset();
        s.remove->bindAll(incorrect.value(), correct.value());
        const std::int64_t removed = s.remove->exec();
        s.move->reset();
        s.move->bindAll(correct.value(), incorrect.value());
        const std::int64_t movedCount = s.move->exec();
        TableRows moved { table.name, all.columns, without(std::move(all.rows), deleted.rows) };
        if (removed != std::int64_t(deleted.rows.size()) || movedCount != std::int64_t(moved.rows.size()))
            throw Error(QStringLiteral("رديف‌هاي جدول %1 در ميان ادغام تغيير كرد؛ چيزي "
                                       "تغيير "
                                       "نكرد.")
                            .arg(table.name));
        addTable(record, table, std::move(deleted), std::move(moved), correct);
    }
    return record;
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
