#pragma once

#include <QString>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace sabt::db {

// How many compiled statements a connection keeps.
inline constexpr std::size_t statementCacheCapacity = 32;

// The compiled statements a connection keeps for reuse, keyed by their SQL
// text. A statement gives its handle back when it is destroyed; the next
// prepare() of the same text takes it instead of compiling again. Holds at
// most statementCacheCapacity handles and drops the least recently returned
// one first.
// Release frees a handle: a callable taking Handle&.
template <typename Handle, typename Release> class StatementCache {
public:
    explicit StatementCache(Release release)
        : m_release(std::move(release))
    { }
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The handle kept for sql, which leaves the cache; none when there is none.
    std::optional<Handle> take(const QString &sql)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->first == sql) {
                Handle handle = std::move(it->second);
                m_entries.erase(it);
                return handle;
            }
        }
        return std::nullopt;
    }

    // Keeps handle for sql; one kept already for the same text is freed.
    void put(const QString &sql, Handle handle)
    {
        if (std::optional<Handle> older = take(sql))
            m_release(*older);
        if (m_entries.size() == statementCacheCapacity) {
            m_release(m_entries.front().second);
            m_entries.erase(m_entries.begin());
        }
        m_entries.emplace_back(sql, std::move(handle));
    }

    void clear()
    {
        for (auto &entry : m_entries)
            m_release(entry.second);
        m_entries.clear();
    }

private:
    Release m_release;
    std::vector<std::pair<QString, Handle>> m_entries; // least recently returned first
};

} // namespace sabt::db
