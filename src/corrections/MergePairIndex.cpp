/*
 * Maps both codes of each pair to the pair's position, then uses that to sort a table's rows and
 * restore their old code. The index refers to the caller's vector, which must outlive it and stay
 * unchanged.
 */
#include "MergePairIndex.h"

#include "db/Error.h"

#include <algorithm>

namespace sabt {

MergePairIndex::MergePairIndex(const std::vector<CodePair> &pairs)
    : m_pairs(pairs)
{
    for (size_t n = 0; n < pairs.size(); ++n) {
        m_pairOf.emplace(pairs[n].incorrect.value(), n);
        m_pairOf.emplace(pairs[n].correct.value(), n);
    }
}

void MergePairIndex::order(
    TableRows &rows, const QString &codeColumn, bool moved, std::vector<bool> &withRows) const
{
    qsizetype code = -1;
    for (qsizetype c = 0; c < rows.columns.size() && code < 0; ++c) {
        if (rows.columns[c].compare(codeColumn, Qt::CaseInsensitive) == 0)
            code = c;
    }
    std::vector<std::pair<size_t, std::vector<QVariant>>> sorted;
    sorted.reserve(rows.rows.size());
    for (std::vector<QVariant> &row : rows.rows) {
        const std::int64_t value = code < 0 ? 0 : row[size_t(code)].toLongLong();
        const auto found = code < 0 ? m_pairOf.end() : m_pairOf.find(value);
        // Also reached when the table's columns lack codeColumn, since no pair can be told then.
        if (found == m_pairOf.end())
            throw Error(QStringLiteral("A merged row of %1 is of no pair of codes").arg(rows.table));
        const CodePair &pair = m_pairs[found->second];
        // If the pair is 5 to 7, a row read back with 7 gets 5 again, while 7 goes into movedTo
        // below.
        if (value == pair.correct.value())
            row[size_t(code)] = QVariant::fromValue<qlonglong>(pair.incorrect.value());
        withRows[found->second] = true;
        sorted.emplace_back(found->second, std::move(row));
    }
    // Stable, so rows of the same pair keep the order they came in.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    rows.rows.clear();
    rows.movedTo.clear();
    for (auto &[n, row] : sorted) {
        rows.rows.push_back(std::move(row));
        if (moved)
            rows.movedTo.push_back(m_pairs[n].correct.value());
    }
}

} // namespace sabt
