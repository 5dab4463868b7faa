#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <vector>

namespace sabt {

class Dialect;

namespace db {
class Statement;
}

// How the undo finds the rows a journal block names, and tells them apart.
namespace rows {

using Row = std::vector<QVariant>;

// The index of the column of that name, without regard to case; -1 when
// there is none.
int indexOf(const QStringList &columns, const QString &name);

// The values of names, taken from a row of those columns (null for a name
// the columns lack).
Row pick(const QStringList &columns, const Row &row, const QStringList &names);

bool isNull(const QVariant &value);

// A value as a refusal shows it: NULL, its text, or the size of its bytes.
QString valueText(const QVariant &value);

// "col = value، col = value", for a refusal.
QString keyText(const QStringList &columns, const Row &values);

// What finds the rows of those values: "a = ? AND b IS NULL"; the values
// that are not null go to binds, in order.
QString condition(const Dialect &dialect, const QStringList &columns, const Row &values, Row &binds);

void bindValues(db::Statement &statement, const Row &values, int first = 1);

// A key's values as one text that is the same whether a number was read as
// a number or as its text: what groups rows by key.
QByteArray keyOf(const Row &key);

// Rows grouped by their key, in the order each key first comes.
struct KeyGroups {
    std::vector<Row> keys;
    std::vector<std::vector<QByteArray>> digests;
    std::vector<std::vector<size_t>> rows;
    std::map<QByteArray, size_t> index;

    void add(const Row &key, const QByteArray &digest, size_t row);
    // The digests of the rows of that key; null when there are none.
    const std::vector<QByteArray> *find(const Row &key) const;
};

// The same digests, in any order.
bool sameDigests(std::vector<QByteArray> a, std::vector<QByteArray> b);

} // namespace rows

} // namespace sabt
