#pragma once

#include <QByteArray>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace sabt::db {

// A 64-bit digest of one row's values, quick enough to take of every row a
// set-based insert adds. It is the same whether the values come as QVariants
// (any provider) or as SQLite's own values (the aggregate of
// SqliteRowHashes.h): a null, an integer (or a real with an integer's value),
// another real (its bits), a text (its UTF-8 bytes) and bytes are told
// apart, and so are the values' order and lengths. Not a defence against
// anyone who wants a collision: it tells a row changed since it was taken.
class RowHash {
public:
    void addNull();
    void addInteger(std::int64_t value);
    void addReal(double value);
    void addText(const char *utf8, std::int64_t size);
    void addBytes(const char *bytes, std::int64_t size);
    void add(const QVariant &value);

    // The digest of the values added, eight bytes (little-endian value()).
    QByteArray result() const;
    std::uint64_t value() const;

    // The digest of a whole row.
    static QByteArray of(const std::vector<QVariant> &row);

private:
    void mix(const char *bytes, std::int64_t size);
    void mixWord(std::uint64_t word);

    std::uint64_t m_state = 0xcbf29ce484222325ULL;
};

} // namespace sabt::db
