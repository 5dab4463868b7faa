#include "ServerMergeBatch.h"

#include "MergeTableTexts.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <algorithm>
#include <unordered_map>

namespace sabt {

namespace {

const QString pairsName = QStringLiteral("sabt_pairs");

QString deletedName(size_t table)
{
    return QStringLiteral("sabt_deleted%1").arg(table);
}

QString movedName(size_t table)
{
    return QStringLiteral("sabt_moved%1").arg(table);
}

QString batchEnded()
{
    return QStringLiteral("پاسخ سرور به دستور اصلاح كد ناقص است.");
}

// The columns of the temporary copies: those an insert can give a value
// for (a rowversion column takes none, not even in a copy).
QStringList copiedColumns(const StudentCodeTables::Table &table)
{
    TableCatalog::Table catalog;
    catalog.generated = table.generated;
    return TableCatalog::insertable(catalog, table.columns);
}

// The rows read in the order of their pairs, found by the incorrect code in
// the code column; the moved ones given their pair's correct code.
void orderByPair(TableRows &rows, const QString &codeColumn,
    const std::unordered_map<std::int64_t, size_t> &pairOf, const std::vector<CodePair> &pairs,
    std::vector<bool> &withRows, bool moved)
{
    qsizetype code = -1;
    for (qsizetype c = 0; c < rows.columns.size() && code < 0; ++c) {
        if (rows.columns[c].compare(codeColumn, Qt::CaseInsensitive) == 0)
            code = c;
    }
    std::vector<std::pair<size_t, std::vector<QVariant>>> sorted;
    sorted.reserve(rows.rows.size());
    for (std::vector<QVariant> &row : rows.rows) {
        const auto found = code < 0 ? pairOf.end() : pairOf.find(row[size_t(code)].toLongLong());
        if (found == pairOf.end())
            throw Error(batchEnded());
        withRows[found->second] = true;
        sorted.emplace_back(found->second, std::move(row));
    }
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    rows.rows.clear();
    for (auto &[n, row] : sorted) {
        rows.rows.push_back(std::move(row));
        if (moved)
            rows.movedTo.push_back(pairs[n].correct.value());
    }
}

} // namespace

ServerMergeBatch::ServerMergeBatch(
    SchoolConnection &connection, const std::vector<StudentCodeTables::Table> &tables)
    : m_connection(connection)
    , m_tables(tables)
{
    const Dialect &dialect = connection.dialect();
    const QString pairs = dialect.tempTable(pairsName);
    QStringList made { QStringLiteral("IF OBJECT_ID('tempdb..%1') IS NOT NULL DROP TABLE %1;\n"
                                      "CREATE TABLE %1 (i bigint NOT NULL PRIMARY KEY, c bigint NOT NULL)")
                           .arg(pairs) };
    for (size_t t = 0; t < m_tables.size(); ++t) {
        const StudentCodeTables::Table &table = m_tables[t];
        const MergeTableTexts s(dialect, table);
        const QStringList columns = copiedColumns(table);
        made << dialect.emptyTempCopy(deletedName(t), s.name, columns)
             << dialect.emptyTempCopy(movedName(t), s.name, columns);
        QStringList quoted;
        QStringList output;
        for (const QString &column : columns) {
            quoted << dialect.quote(column);
            output << QStringLiteral("deleted.") + dialect.quote(column);
        }
        const QString list = quoted.join(QStringLiteral(", "));
        const QString deleted = dialect.tempTable(deletedName(t));
        const QString moved = dialect.tempTable(movedName(t));
        m_tableTexts.push_back(
            QStringLiteral("DELETE FROM %1; DELETE FROM %2;\n"
                           "IF EXISTS (SELECT 1 FROM %3 WHERE %4)\nBEGIN\n"
                           "DELETE FROM %3 OUTPUT %5 INTO %1 (%6) WHERE %4 AND %7;\n"
                           "UPDATE %3 SET %8 = %9 OUTPUT %5 INTO %2 (%6) WHERE %4;\n"
                           "END\nSELECT %6 FROM %1;\nSELECT %6 FROM %2;\n")
                .arg(deleted, moved, s.name, s.ofPairs(pairs), output.join(QStringLiteral(", ")), list,
                    s.collidesWith(s.correctOfRow(pairs)), s.code, s.correctOfRow(pairs))
            + QStringLiteral("SELECT count(*) AS sabt_left FROM %1 WHERE %2;\n")
                  .arg(s.name, s.ofPairs(pairs)));
    }
    connection.db().execute(made.join(QStringLiteral(";\n")));
}

ServerMergeBatch::~ServerMergeBatch() = default;

QString ServerMergeBatch::batchText(size_t pairs) const
{
    QStringList values;
    for (size_t n = 0; n < pairs; ++n)
        values << QStringLiteral("(?, ?)");
    QString batch = QStringLiteral("SET NOCOUNT ON;\nSET XACT_ABORT ON;\nDELETE FROM %1;\n"
                                   "INSERT INTO %1 (i, c) VALUES %2;\n")
                        .arg(m_connection.dialect().tempTable(pairsName), values.join(QStringLiteral(", ")));
    for (const QString &text : m_tableTexts)
        batch += text;
    return batch;
}

std::vector<MergedRows> ServerMergeBatch::run(const std::vector<CodePair> &pairs, std::vector<bool> &withRows)
{
    if (pairs.empty() || pairs.size() > largestSet)
        throw Error(QStringLiteral("A merge batch takes 1 to %1 pairs").arg(largestSet));
    std::unique_ptr<db::Statement> &kept = m_batches[pairs.size()];
    if (!kept)
        kept = m_connection.prepare(batchText(pairs.size()));
    db::Statement &q = *kept;
    q.reset();
    std::unordered_map<std::int64_t, size_t> pairOf;
    for (size_t n = 0; n < pairs.size(); ++n) {
        q.bindInt64(int(2 * n + 1), pairs[n].incorrect.value());
        q.bindInt64(int(2 * n + 2), pairs[n].correct.value());
        pairOf.emplace(pairs[n].incorrect.value(), n);
    }
    bool first = true;
    // Reads the next result set that has columns: the row counts of the
    // batch's other statements may come between them.
    const auto nextRows = [&](TableRows &rows) {
        for (;;) {
            if (!first && !q.nextResult())
                throw Error(batchEnded());
            first = false;
            readRows(q, rows);
            if (q.columnCount() > 0)
                return;
        }
    };
    std::vector<MergedRows> merged;
    for (const StudentCodeTables::Table &table : m_tables) {
        MergedRows rows { TableRows(table.name), TableRows(table.name) };
        nextRows(rows.deleted);
        nextRows(rows.moved);
        // What is left at the incorrect codes: none, unless a row slipped
        // past the statements (another session's write between them).
        TableRows left(table.name);
        nextRows(left);
        if (left.rows.empty() || left.rows.front().empty() || left.rows.front().front().toLongLong() != 0)
            throw Error(rowsChangedDuringMerge(table.name));
        orderByPair(rows.deleted, table.codeColumn, pairOf, pairs, withRows, false);
        orderByPair(rows.moved, table.codeColumn, pairOf, pairs, withRows, true);
        merged.push_back(std::move(rows));
    }
    while (q.nextResult()) {
        while (q.next()) { }
    }
    q.reset();
    return merged;
}

} // namespace sabt
