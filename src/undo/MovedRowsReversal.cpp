/*
 * Moves a block's rows from their new codes back to their old ones after comparing them with the
 * journal. The constructor cuts the block into runs, one per pair of codes; moveBack() tries a
 * single update over all of them and otherwise walks them one by one. Both ways pass each run
 * through check(), which throws before that run is written, and then through record(), which notes
 * what was moved. When a later run is refused, the earlier ones are already moved, and only the
 * caller's rollback takes them back.
 */
#include "MovedRowsReversal.h"

#include "ReversalChecks.h"
#include "RowMatching.h"
#include "changelog/RowsBefore.h"
#include "connect/PairRows.h"
#include "connect/SchoolConnection.h"
#include "db/Statement.h"

#include <algorithm>
#include <map>
#include <set>

namespace sabt {

using namespace rows;
using namespace reversal;

namespace {

// The rows of one pair of codes: [first, end) of the block's rows.
struct Run {
    size_t first = 0;
    size_t end = 0;
    QVariant oldCode;
    QVariant newCode;
};

// A pair's rows as they stand: those at its new code, found by key, and
// whether they are all the new code has.
struct RunRows {
    // A key may stand for several rows, so each key holds a list of digests. The row numbers in
    // expected count in the block, those in found count in atNew.
    KeyGroups expected;
    std::vector<Row> atNew;
    KeyGroups found;
    bool emptied = false;
};

class MovedRows {
public:
    MovedRows(SchoolConnection &connection, const TableCatalog::Table &table, const JournalBlock &block,
        ChangeRecord &record)
        : m_connection(connection)
        , m_dialect(connection.dialect())
        , m_table(table)
        , m_block(block)
        , m_record(record)
        , m_digest(block.columns, block.generated)
        , m_code(columnsOf(table, { block.codeColumn }).front())
        , m_keys(columnsOf(table, block.keyColumns))
        , m_qualified(QStringLiteral("dbo.") + m_dialect.quote(table.name))
    {
        // A journal row holds the key columns, then the old code, then the new one: with two key
        // columns, the codes are at 2 and 3.
        const size_t from = size_t(m_keys.size());
        for (size_t r = 0; r < block.rows.size(); ++r) {
            const QVariant &oldCode = block.rows[r].at(from);
            const QVariant &newCode = block.rows[r].at(from + 1);
            // Only neighbouring rows share a run: pairs 7-9, 7-9, 8-10 give [0, 2) and [2, 3). A
            // pair that returns later starts another run, which pairsApart() then sees as a
            // repeated code.
            if (m_runs.empty() || m_runs.back().oldCode != oldCode || m_runs.back().newCode != newCode)
                m_runs.push_back({ r, r, oldCode, newCode });
            m_runs.back().end = r + 1;
        }
    }

    void moveBack()
    {
        // A false from moveAllAtOnce() leaves the table's rows as they were, so the slower way can
        // start afresh with its own read.
        if (m_runs.size() > 1 && codesFitPairsTable() && pairsApart() && moveAllAtOnce())
            return;
        movePairByPair();
    }

private:
    // SQL Server's table of pairs holds whole numbers: a code the journal
    // keeps as text or as a decimal goes pair by pair, bound as it is.
    bool codesFitPairsTable() const
    {
        if (!m_dialect.isSqlServer())
            return true;
        const auto whole = [](const QVariant &code) {
            return code.typeId() == QMetaType::LongLong || code.typeId() == QMetaType::Int;
        };
        return std::all_of(m_runs.begin(), m_runs.end(),
            [&](const Run &run) { return whole(run.oldCode) && whole(run.newCode); });
    }

    // No code in two pairs: the pairs' rows never meet, and their order
    // does not matter.
    bool pairsApart() const
    {
        // Old and new codes go into one set, so a chain is caught too: for 7 to 9 and 9 to 11, the
        // second 9 cannot be inserted.
        std::set<QString> codes;
        for (const Run &run : m_runs) {
            if (!codes.insert(valueText(run.oldCode)).second || !codes.insert(valueText(run.newCode)).second)
                return false;
        }
        return true;
    }

    // Checks one pair against the rows now at its old and new codes.
    RunRows check(
        const Run &run, const QStringList &columns, const std::vector<Row> &atOld, std::vector<Row> atNew)
    {
        const size_t from = size_t(m_keys.size());
        RunRows rows;
        for (size_t r = run.first; r < run.end; ++r) {
            const Row key(m_block.rows[r].begin(), m_block.rows[r].begin() + std::ptrdiff_t(from));
            rows.expected.add(key, m_block.digests.at(r), r);
        }
        for (const Row &row : atOld) {
            const Row key = pick(columns, row, m_keys);
            // If the change emptied the old code, any row there now is a later one and stops the
            // undo. Otherwise only a row with a moved row's key does, since it would collide with
            // the one coming back.
            if (m_block.emptiedCode || rows.expected.find(key))
                refuse(true, m_table, valueText(run.oldCode), keyText(m_keys, key));
        }
        rows.atNew = std::move(atNew);
        // The digest is taken over the block's own columns, not over all that SELECT * returned,
        // so that it is comparable with the journal's.
        for (size_t r = 0; r < rows.atNew.size(); ++r)
            rows.found.add(pick(columns, rows.atNew[r], m_keys),
                m_digest(pick(columns, rows.atNew[r], m_block.columns)), r);
        // Only the moved keys are looked up. Rows with other keys at the new code are not refused;
        // they merely leave emptied false. The flag given to refuse() is true for surplus rows and
        // false for missing or altered ones.
        for (size_t k = 0; k < rows.expected.keys.size(); ++k) {
            const std::vector<QByteArray> *there = rows.found.find(rows.expected.keys[k]);
            if (!there || !sameDigests(*there, rows.expected.digests[k]))
                refuse(there && there->size() > rows.expected.digests[k].size(), m_table,
                    valueText(run.newCode), keyText(m_keys, rows.expected.keys[k]));
        }
        // Every expected row was found above, so equal counts mean the new code holds nothing
        // else. With 3 moved rows and 5 present, it is false.
        rows.emptied = run.end - run.first == rows.atNew.size();
        return rows;
    }

    // What the undo moved for one pair, as a block after those before it.
    void record(const Run &run, const QStringList &columns, const RunRows &rows)
    {
        TableRows moved(m_table.name, columns, {}, TableRows::Kind::Moved);
        moved.codeColumn = m_code;
        moved.keyColumns = m_keys;
        // Seen from the undo, the code its rows leave is the new one, so this says whether that
        // code ends up empty.
        moved.emptiedCode = rows.emptied;
        moved.generated = m_table.generated;
        for (size_t k = 0; k < rows.expected.keys.size(); ++k) {
            // at() cannot miss here: check() has already refused the run if an expected key was
            // not found.
            for (size_t r : rows.found.rows[rows.found.index.at(keyOf(rows.expected.keys[k]))]) {
                // The rows are as read before the update, still carrying the new code; movedTo
                // holds the old code they went to.
                moved.rows.push_back(rows.atNew[r]);
                moved.movedTo.push_back(run.oldCode.toLongLong());
            }
        }
        addRows(m_record.before, std::move(moved));
    }

    void movePairByPair()
    {
        auto read
            = m_connection.prepare(QStringLiteral("SELECT * FROM %1%2 WHERE %3 IN (?, ?)")
                                       .arg(m_qualified, m_dialect.lockedRead(), m_dialect.quote(m_code)));
        auto moveAll = m_connection.prepare(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(m_qualified, m_dialect.quote(m_code)));
        // The last pair goes first because pairs may chain: after 7 to 9 and then 9 to 11, the
        // rows must be back at 9 before the first pair can be checked and returned to 7.
        for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
            read->reset();
            bindValues(*read, { run->oldCode, run->newCode });
            TableRows now(m_table.name);
            readRows(*read, now);
            const int codeAt = indexOf(now.columns, m_code);
            std::vector<Row> atOld;
            std::vector<Row> atNew;
            // The query returns rows of these two codes only, so whatever is not at the old code
            // is at the new one.
            for (Row &row : now.rows)
                (valueText(row.at(size_t(codeAt))) == valueText(run->oldCode) ? atOld : atNew)
                    .push_back(std::move(row));
            const RunRows rows = check(*run, now.columns, atOld, std::move(atNew));
            const auto runRows = std::int64_t(run->end - run->first);
            if (rows.emptied) {
                moveAll->reset();
                bindValues(*moveAll, { run->oldCode, run->newCode });
                expectRows(moveAll->exec(), runRows, m_table);
            } else {
                // Other rows share the new code and must stay, so each key is moved by itself. The
                // update must then hit as many rows as the journal has for that key.
                for (size_t k = 0; k < rows.expected.keys.size(); ++k) {
                    // The values follow the question marks: the code to set, the code to find,
                    // then those condition() adds for the key.
                    Row binds { run->oldCode, run->newCode };
                    const QString where = condition(m_dialect, m_keys, rows.expected.keys[k], binds);
                    auto move
                        = m_connection.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ? AND %3")
                                                   .arg(m_qualified, m_dialect.quote(m_code), where));
                    bindValues(*move, binds);
                    expectRows(move->exec(), std::int64_t(rows.expected.digests[k].size()), m_table);
                }
            }
            record(*run, now.columns, rows);
        }
        addCounts(m_record.tables, { m_table.name, 0, std::int64_t(m_block.rows.size()), 0 });
    }

    // Every pair at once: the rows at all their codes read once, checked
    // pair by pair, and moved back by one update. False, with nothing
    // written, when a new code holds rows besides the moved ones.
    bool moveAllAtOnce()
    {
        const QString name = QStringLiteral("sabt_undo_pairs");
        const QString pairs = m_dialect.tempTable(name);
        m_connection.db().execute(m_dialect.tempTableIfMissing(name,
            QStringLiteral("n %1 NOT NULL PRIMARY KEY, o %1 NOT NULL").arg(m_dialect.wholeNumberType())));
        // The table may be left from an earlier block on this session, and its old pairs would
        // otherwise join in the update.
        m_connection.db().execute(QStringLiteral("DELETE FROM ") + pairs);
        std::map<QString, std::pair<size_t, bool>>
            runOfCode; // code: its pair, and whether it is the old code
        std::vector<std::pair<QVariant, QVariant>> rows;
        rows.reserve(m_runs.size());
        for (size_t i = 0; i < m_runs.size(); ++i) {
            rows.emplace_back(m_runs[i].newCode, m_runs[i].oldCode);
            // No entry overwrites another, since pairsApart() has ruled out repeated codes; the
            // primary key on n rests on the same rule.
            runOfCode[valueText(m_runs[i].oldCode)] = { i, true };
            runOfCode[valueText(m_runs[i].newCode)] = { i, false };
        }
        insertPairRows(m_connection, pairs, QStringLiteral("n"), QStringLiteral("o"), rows);
        const QString code = m_dialect.quote(m_code);
        auto read = m_connection.prepare(
            QStringLiteral("SELECT * FROM %1%2 WHERE %3 IN (SELECT o FROM %4 UNION ALL SELECT n FROM %4)")
                .arg(m_qualified, m_dialect.lockedRead(), code, pairs));
        TableRows now(m_table.name);
        readRows(*read, now);
        // Frees the statement itself before the update, unlike read->reset() in movePairByPair(),
        // which readies it for the next pair.
        read.reset();
        const int codeAt = indexOf(now.columns, m_code);
        std::vector<std::vector<Row>> atOld(m_runs.size());
        std::vector<std::vector<Row>> atNew(m_runs.size());
        for (Row &row : now.rows) {
            const auto [run, old] = runOfCode.at(valueText(row.at(size_t(codeAt))));
            (old ? atOld : atNew)[run].push_back(std::move(row));
        }
        std::vector<RunRows> checked;
        checked.reserve(m_runs.size());
        // Runs are checked last first, so checked is in reverse order: with three runs, checked[0]
        // belongs to m_runs[2]. The index in the record() call below turns this round again. All
        // checks finish before the update.
        for (size_t i = m_runs.size(); i-- > 0;) {
            checked.push_back(check(m_runs[i], now.columns, atOld[i], std::move(atNew[i])));
            if (!checked.back().emptied)
                return false;
        }
        // Each row looks up its own code: with pairs 9-7 and 10-8, a row at 10 gets 8. Without the
        // WHERE, rows whose code is in no pair would be set to null.
        auto move = m_connection.prepare(QStringLiteral(
            "UPDATE %1 SET %2 = (SELECT o FROM %3 WHERE n = %4.%2) WHERE %2 IN (SELECT n FROM %3)")
                                             .arg(m_qualified, code, pairs, m_dialect.quote(m_table.name)));
        // Every new code held just its moved rows, so the update must touch exactly as many rows
        // as the block has.
        expectRows(move->exec(), std::int64_t(m_block.rows.size()), m_table);
        for (size_t i = 0; i < checked.size(); ++i)
            record(m_runs[m_runs.size() - 1 - i], now.columns, checked[i]);
        addCounts(m_record.tables, { m_table.name, 0, std::int64_t(m_block.rows.size()), 0 });
        return true;
    }

    // The references must outlive the object. Members are initialised in this order, and
    // m_qualified needs m_dialect to be set before it.
    SchoolConnection &m_connection;
    const Dialect &m_dialect;
    const TableCatalog::Table &m_table;
    const JournalBlock &m_block;
    ChangeRecord &m_record;
    RowDigest m_digest;
    QString m_code;
    QStringList m_keys;
    QString m_qualified;
    std::vector<Run> m_runs;
};

} // namespace

void moveRowsBack(SchoolConnection &connection, const TableCatalog::Table &table, const JournalBlock &block,
    ChangeRecord &record)
{
    // The object lasts for this call only, so its references to the caller's arguments stay valid
    // throughout.
    MovedRows(connection, table, block, record).moveBack();
}

} // namespace sabt
