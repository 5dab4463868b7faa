/*
 * Turns rows of QVariant values into what the undo compares, shows and queries by. A row carries
 * no names: it is read beside a column list of the same order, and indexOf() ties the two together
 * without regard to case. condition() writes the SQL and collects the values that bindValues()
 * then binds in the same order, while KeyGroups gathers rows under the text keyOf() makes of their
 * key.
 */
#include "RowMatching.h"

#include "db/Statement.h"
#include "schooldb/Dialect.h"

#include <algorithm>

namespace sabt::rows {

int indexOf(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Row pick(const QStringList &columns, const Row &row, const QStringList &names)
{
    Row values;
    values.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const int i = indexOf(columns, name);
        values.push_back(i < 0 ? QVariant() : row.at(size_t(i)));
    }
    return values;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

QString valueText(const QVariant &value)
{
    if (isNull(value))
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("(%1 bytes)").arg(value.toByteArray().size());
    return value.toString();
}

QString keyText(const QStringList &columns, const Row &values)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1 = %2").arg(columns[i], valueText(values.at(size_t(i))));
    return parts.join(QStringLiteral("، "));
}

// Appends to binds without clearing it, so the caller can put other values first. For a = 5 and b
// null it gives "a = ? AND b IS NULL", names quoted, and adds just the 5.
QString condition(const Dialect &dialect, const QStringList &columns, const Row &values, Row &binds)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant &value = values.at(size_t(i));
        // In SQL "= NULL" matches no row, so a null needs IS NULL and takes no placeholder.
        if (isNull(value)) {
            parts << dialect.quote(columns[i]) + QStringLiteral(" IS NULL");
        } else {
            parts << dialect.quote(columns[i]) + QStringLiteral(" = ?");
            binds.push_back(value);
        }
    }
    // With no columns the condition holds for every row of the table.
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

void bindValues(db::Statement &statement, const Row &values, int first)
{
    for (size_t i = 0; i < values.size(); ++i)
        statement.bindValue(first + int(i), values[i]);
}

QByteArray keyOf(const Row &key)
{
    // A leading byte keeps null, bytes and other values apart, and the closing zero byte keeps
    // ("1", "23") from equalling ("12", "3"). The integer 12, the double 12.0 and the text "12"
    // all become the same piece.
    QByteArray text;
    for (const QVariant &value : key) {
        if (isNull(value))
            text += '\1';
        else if (value.typeId() == QMetaType::QByteArray)
            text += '\2' + value.toByteArray().toHex();
        else if (value.typeId() == QMetaType::Double)
            text += '\3' + QByteArray::number(value.toDouble(), 'g', 17);
        else
            text += '\3' + value.toString().toUtf8();
        text += '\0';
    }
    return text;
}

void KeyGroups::add(const Row &key, const QByteArray &digest, size_t row)
{
    // For a known key emplace() leaves the map alone and returns its entry, so at->second is the
    // group's position either way. keys, digests and rows grow together and share that position.
    const auto [at, added] = index.emplace(keyOf(key), keys.size());
    if (added) {
        keys.push_back(key);
        digests.emplace_back();
        rows.emplace_back();
    }
    digests[at->second].push_back(digest);
    rows[at->second].push_back(row);
}

const std::vector<QByteArray> *KeyGroups::find(const Row &key) const
{
    const auto at = index.find(keyOf(key));
    // Points into digests, so adding a new key afterwards may leave the pointer dangling.
    return at == index.end() ? nullptr : &digests[at->second];
}

// Takes copies to sort, leaving the caller's order alone. Repeats count: x, x, y differs from x,
// y, y.
bool sameDigests(std::vector<QByteArray> a, std::vector<QByteArray> b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

} // namespace sabt::rows
