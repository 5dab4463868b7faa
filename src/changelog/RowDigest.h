#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace sabt {

// A digest of a row (column names and values), the same whatever the order
// of the columns and whether a number was read as a number or as its text
// (a db::TypedValue as its text).
QByteArray rowDigest(const QStringList &columns, const std::vector<QVariant> &values);

// rowDigest() for many rows of the same columns: the names are put in order
// once. Columns named in leftOut (without regard to case) are not part of
// it: those the server writes itself (TableCatalog::Table::generated), which
// change when the row does.
class RowDigest {
public:
    explicit RowDigest(const QStringList &columns, const QStringList &leftOut = {});
    QByteArray operator()(const std::vector<QVariant> &values) const;
    // The digests of many rows, one after another: with replaced a column's
    // index, each row's value there taken as replacements[row] (a moved
    // row's new code).
    QByteArray ofRows(const std::vector<std::vector<QVariant>> &rows, int replaced = -1,
        const std::vector<std::int64_t> &replacements = {}) const;

private:
    QByteArray digest(const std::vector<QVariant> &values, int replaced, std::int64_t replacement) const;

    std::vector<std::pair<QByteArray, int>> m_columns; // lower-case name, index; by name
};

} // namespace sabt
