#include "CodeMerge.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <algorithm>

namespace sabt {

namespace {

bool isNamed(const QString &name, QLatin1StringView wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

const QLatin1StringView codeColumnName("studentcode");
const QLatin1StringView photoColumnName("StudentPhoto");

// The merge of one table, written once for both dialects: incorrect and
// correct stand for the two codes (variables in a batch, or "?" to bind).
struct TableStatements {
    QString before; // every row of the incorrect code
    QString remove; // the rows of the incorrect code that collide
    QString move; // the rest, to the correct code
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
    const QString name = QStringLiteral("dbo.") + dialect.quote(table.name);
    const QString outer = dialect.quote(table.name);
    const QString inner = dialect.quote(innerAlias(table.name));
    const QString code = dialect.quote(table.codeColumn);

    TableStatements s;
    s.before = QStringLiteral("SELECT * FROM %1 WHERE %2 = %3").arg(name, code, incorrect);
    QString collides
        = QStringLiteral("SELECT 1 FROM %1 AS %2 WHERE %2.%3 = %4").arg(name, inner, code, correct);
    for (const QString &key : table.keyColumns) {
        const QString column = dialect.quote(key);
        collides += QStringLiteral(" AND %1.%2 = %3.%2").arg(inner, column, outer);
    }
    s.remove
        = QStringLiteral("DELETE FROM %1 WHERE %2 = %3 AND EXISTS (%4)").arg(name, code, incorrect, collides);
    s.move = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 = %4").arg(name, code, correct, incorrect);
    return s;
}

TableRows readRows(db::Statement &q, const QString &table)
{
    TableRows rows;
    rows.table = table;
    while (q.next()) {
        if (rows.columns.isEmpty()) {
            for (int i = 0; i < q.columnCount(); ++i)
                rows.columns << q.columnName(i);
        }
        std::vector<QVariant> row;
        row.reserve(static_cast<size_t>(q.columnCount()));
        for (int i = 0; i < q.columnCount(); ++i)
            row.push_back(q.value(i));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

QString rollbackIfOpen()
{
    return QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRAN");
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

void addTable(ChangeRecord &record, TableRows before, std::int64_t deleted, std::int64_t moved)
{
    if (deleted == 0 && moved == 0)
        return;
    record.tables.push_back({ before.table, deleted, moved, 0 });
    record.before.push_back(std::move(before));
}

} // namespace

StudentCodeTables StudentCodeTables::read(SchoolConnection &connection)
{
    auto q = connection.prepare(connection.dialect().tableColumnsQuery());
    StudentCodeTables result;
    Table table;
    const auto flush = [&] {
        if (table.codeColumn.isEmpty())
            return;
        std::sort(table.keyColumns.begin(), table.keyColumns.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        result.tables.push_back(std::move(table));
    };
    while (q->next()) {
        const QString tableName = q->text(QStringLiteral("tablename"));
        const QString column = q->text(QStringLiteral("columnname"));
        if (tableName != table.name) {
            flush();
            table = Table { tableName, QString(), QStringList() };
        }
        if (isNamed(column, codeColumnName))
            table.codeColumn = column;
        else if (q->int64(QStringLiteral("inkey")) != 0 && !isNamed(column, photoColumnName))
            table.keyColumns << column;
    }
    flush();
    return result;
}

// SQL Server: the whole merge as one batch, its texts per table one after
// another. Each table gives two result sets: the rows before, then the
// counts deleted and moved. A table without a row of the incorrect code is
// left alone, as on SQLite: no statement changes it, no trigger fires.
// SQLite: the three statements of each table, prepared once.
struct CodeMerge::Statements {
    std::unique_ptr<db::Statement> batch;
    struct Table {
        std::unique_ptr<db::Statement> before, remove, move;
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
        QString batch
            = QStringLiteral("SET NOCOUNT ON;\nSET XACT_ABORT ON;\n"
                             "DECLARE @i bigint = ?, @c bigint = ?, @deleted bigint, @moved bigint;\n"
                             "BEGIN TRAN;\n");
        for (const StudentCodeTables::Table &table : m_tables.tables) {
            const TableStatements s
                = tableStatements(dialect, table, QStringLiteral("@i"), QStringLiteral("@c"));
            batch += s.before + QStringLiteral(";\nIF @@ROWCOUNT > 0\nBEGIN\n") + s.remove
                + QStringLiteral(";\nSET @deleted = @@ROWCOUNT;\n") + s.move
                + QStringLiteral(";\nSET @moved = @@ROWCOUNT;\nEND\nELSE SELECT @deleted = 0, @moved = 0;\n"
                                 "SELECT @deleted AS deleted, @moved AS moved;\n");
        }
        batch += QStringLiteral("COMMIT TRAN;");
        m_statements->batch = connection.prepare(batch);
        return;
    }
    const QString mark = QStringLiteral("?");
    for (const StudentCodeTables::Table &table : m_tables.tables) {
        const TableStatements s = tableStatements(dialect, table, mark, mark);
        m_statements->tables.push_back(
            { connection.prepare(s.before), connection.prepare(s.remove), connection.prepare(s.move) });
    }
}

CodeMerge::~CodeMerge() = default;

ChangeRecord CodeMerge::run(StudentCode incorrect, StudentCode correct)
{
    return m_connection.dialect().isSqlServer() ? runBatch(incorrect, correct)
                                                : runStatements(incorrect, correct);
}

ChangeRecord CodeMerge::runBatch(StudentCode incorrect, StudentCode correct)
{
    ChangeRecord record = newRecord(incorrect, correct);
    db::Statement &q = *m_statements->batch;
    q.reset();
    q.bindAll(incorrect.value(), correct.value());
    try {
        for (size_t t = 0; t < m_tables.tables.size(); ++t) {
            if (t > 0 && !q.nextResult())
                throw Error(batchEnded());
            TableRows before = readRows(q, m_tables.tables[t].name);
            if (!q.nextResult() || !q.next())
                throw Error(batchEnded());
            const std::int64_t deleted = q.int64(QStringLiteral("deleted"));
            const std::int64_t moved = q.int64(QStringLiteral("moved"));
            addTable(record, std::move(before), deleted, moved);
            while (q.next()) { }
        }
        while (q.nextResult()) {
            while (q.next()) { }
        }
    } catch (const Error &) {
        q.reset();
        // A batch the server stopped without XACT_ABORT's rollback (an error
        // while compiling a statement) may leave its transaction open; a
        // preview's transaction ends here too.
        if (!m_connection.db().inTransaction())
            m_connection.db().execute(rollbackIfOpen());
        throw;
    }
    q.reset();
    return record;
}

ChangeRecord CodeMerge::runStatements(StudentCode incorrect, StudentCode correct)
{
    ChangeRecord record = newRecord(incorrect, correct);
    std::optional<db::Transaction> transaction;
    if (!m_connection.db().inTransaction())
        transaction.emplace(m_connection.db());
    for (size_t t = 0; t < m_tables.tables.size(); ++t) {
        Statements::Table &s = m_statements->tables[t];
        s.before->reset();
        s.before->bindAll(incorrect.value());
        TableRows before = readRows(*s.before, m_tables.tables[t].name);
        s.before->reset();
        if (before.rows.empty())
            continue;
        s.remove->reset();
        s.remove->bindAll(incorrect.value(), correct.value());
        const std::int64_t deleted = s.remove->exec();
        s.move->reset();
        s.move->bindAll(correct.value(), incorrect.value());
        const std::int64_t moved = s.move->exec();
        addTable(record, std::move(before), deleted, moved);
    }
    if (transaction)
        transaction->commit();
    return record;
}

// On SQL Server the server's own transaction, so that the batches nest in it
// and a failed batch's XACT_ABORT ends it with theirs; on SQLite the
// connection's.
MergePreview::MergePreview(SchoolConnection &connection)
    : m_connection(connection)
{
    if (connection.dialect().isSqlServer())
        connection.db().execute(QStringLiteral("BEGIN TRAN"));
    else
        m_transaction.emplace(connection.db());
}

MergePreview::~MergePreview()
{
    if (m_transaction)
        return;
    try {
        m_connection.db().execute(rollbackIfOpen());
    } catch (...) {
        // The error that ended the preview is the one worth reporting.
    }
}

ChangeRecord mergeStudentCodes(SchoolConnection &connection, const StudentCodeTables &tables,
    StudentCode incorrect, StudentCode correct, bool preview)
{
    CodeMerge merge(connection, tables);
    if (!preview)
        return merge.run(incorrect, correct);
    MergePreview scope(connection);
    ChangeRecord record = merge.run(incorrect, correct);
    record.outcome = ChangeRecord::Outcome::Previewed;
    return record;
}

} // namespace sabt
