#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariant>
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

private:
    std::vector<std::pair<QByteArray, int>> m_columns; // lower-case name, index; by name
};

} // namespace sabt
