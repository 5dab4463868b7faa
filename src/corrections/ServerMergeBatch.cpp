#include "ServerMergeBatch.h"

#include "MergeTableTexts.h"
#include "changelog/RowsBefore.h"
#include "connect/PairRows.h"
#include "connect/SchoolConnection.h"
#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <algorithm>
#include <unordered_map>

namespace sabt {

namespace {

const QString pairsName = QStringLiteral("sabt_pairs");

QString rowsName(size_t table)
{
    return QStringLiteral("sabt_rows%1").arg(table);
}

// The first column of a table's rows: 1 for a moved row, 0 for a deleted
// one; its name carries the table's place in the batch.
const QString movedPrefix = QStringLiteral("sabt_moved_");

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
    QStringList made { dialect.tempTableIfMissing(
        pairsName, QStringLiteral("i bigint NOT NULL PRIMARY KEY, c bigint NOT NULL")) };
    // One text for any number of pairs, told how many to expect. A table's
    // statements run only when it has a row of an incorrect code; the
    // statement at the end counts what is left at them in every table.
    QString merge = QStringLiteral(
        "SET NOCOUNT ON;\nSET XACT_ABORT ON;\nDECLARE @sabt_sent int = ?;\n"
        "SELECT CASE WHEN count(*) = @sabt_sent THEN 1 ELSE 0 END AS sabt_arrived FROM %1;\n")
                        .arg(pairs);
    QStringList left;
    for (size_t t = 0; t < m_tables.size(); ++t) {
        const StudentCodeTables::Table &table = m_tables[t];
        const MergeTableTexts s(dialect, table);
        const QStringList columns = copiedColumns(table);
        made << dialect.emptyTempCopy(
            rowsName(t), s.name, columns, QStringLiteral("CAST(0 AS bit) AS sabt_moved"));
        QStringList quoted;
        QStringList output;
        for (const QString &column : columns) {
            quoted << dialect.quote(column);
            output << QStringLiteral("deleted.") + dialect.quote(column);
        }
        const QString list = quoted.join(QStringLiteral(", "));
        const QString rows = dialect.tempTable(rowsName(t));
        merge += QStringLiteral("IF EXISTS (SELECT 1 FROM %2 WHERE %3)\nBEGIN\nDELETE FROM %1;\n"
                                "DELETE FROM %2 OUTPUT %4, 0 INTO %1 (%5, sabt_moved) WHERE %3 AND %6;\n"
                                "UPDATE %2 SET %7 = %8 OUTPUT %4, 1 INTO %1 (%5, sabt_moved) WHERE %3;\n")
                     .arg(rows, s.name, s.ofPairs(pairs), output.join(QStringLiteral(", ")), list,
                         s.collidesWith(s.correctOfRow(pairs)), s.code, s.correctOfRow(pairs))
            + QStringLiteral("SELECT sabt_moved AS %1%2, %3 FROM %4;\nEND\n")
                  .arg(movedPrefix)
                  .arg(t)
                  .arg(list, rows);
        left << QStringLiteral("(SELECT count(*) FROM %1 WHERE %2) AS sabt_left%3")
                    .arg(s.name, s.ofPairs(pairs))
                    .arg(t);
    }
    if (!left.isEmpty())
        merge += QStringLiteral("SELECT %1;\n").arg(left.join(QStringLiteral(",\n")));
    connection.db().execute(made.join(QStringLiteral(";\n")));
    m_clearPairs = connection.prepare(QStringLiteral("DELETE FROM ") + pairs);
    m_merge = connection.prepare(merge);
}

ServerMergeBatch::~ServerMergeBatch() = default;

std::vector<MergedRows> ServerMergeBatch::run(const std::vector<CodePair> &pairs, std::vector<bool> &withRows)
{
    if (pairs.empty() || pairs.size() > largestSet)
        throw Error(QStringLiteral("A merge batch takes 1 to %1 pairs").arg(largestSet));
    m_clearPairs->reset();
    m_clearPairs->exec();
    std::unordered_map<std::int64_t, size_t> pairOf;
    std::vector<std::pair<QVariant, QVariant>> rows;
    rows.reserve(pairs.size());
    for (size_t n = 0; n < pairs.size(); ++n) {
        rows.emplace_back(qint64(pairs[n].incorrect.value()), qint64(pairs[n].correct.value()));
        pairOf.emplace(pairs[n].incorrect.value(), n);
    }
    insertPairRows(m_connection, m_connection.dialect().tempTable(pairsName), QStringLiteral("i"),
        QStringLiteral("c"), rows);
    db::Statement &q = *m_merge;
    q.reset();
    q.bindInt64(1, std::int64_t(pairs.size()));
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
    TableRows arrived(pairsName);
    nextRows(arrived);
    if (arrived.rows.empty() || arrived.rows.front().front().toLongLong() != 1)
        throw Error(batchEnded());
    std::vector<MergedRows> merged;
    for (const StudentCodeTables::Table &table : m_tables)
        merged.push_back({ TableRows(table.name), TableRows(table.name) });
    // The rows of each table that had some, in table order, then what is
    // left at the incorrect codes: none, unless a row slipped past the
    // statements (another session's write between them).
    while (!m_tables.empty()) {
        TableRows rows;
        nextRows(rows);
        if (!rows.columns.front().startsWith(movedPrefix, Qt::CaseInsensitive)) {
            if (rows.rows.size() != 1 || rows.rows.front().size() != m_tables.size())
                throw Error(batchEnded());
            for (size_t t = 0; t < m_tables.size(); ++t) {
                if (rows.rows.front()[t].toLongLong() != 0)
                    throw Error(rowsChangedDuringMerge(m_tables[t].name));
            }
            break;
        }
        bool known = false;
        const size_t t = rows.columns.front().mid(movedPrefix.size()).toUInt(&known);
        if (!known || t >= m_tables.size())
            throw Error(batchEnded());
        MergedRows &table = merged[t];
        const QStringList columns = rows.columns.mid(1);
        table.deleted.columns = columns;
        table.moved.columns = columns;
        for (std::vector<QVariant> &row : rows.rows) {
            const bool moved = row.front().toLongLong() != 0;
            row.erase(row.begin());
            (moved ? table.moved : table.deleted).rows.push_back(std::move(row));
        }
    }
    for (size_t t = 0; t < m_tables.size(); ++t) {
        orderByPair(merged[t].deleted, m_tables[t].codeColumn, pairOf, pairs, withRows, false);
        orderByPair(merged[t].moved, m_tables[t].codeColumn, pairOf, pairs, withRows, true);
    }
    while (q.nextResult()) {
        while (q.next()) { }
    }
    q.reset();
    return merged;
}

} // namespace sabt
