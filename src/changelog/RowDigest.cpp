/*
 * Reduces a row to the first 8 bytes of a SHA-256 hash. The constructor fixes the column order by
 * lower-case name, and digest() then writes each name and its tagged value into one buffer in that
 * order. Changing a tag, the order or a number's text form changes the digests, so they no longer
 * match those made before.
 */
#include "RowDigest.h"

#include "db/TypedValue.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>

namespace sabt {

QByteArray rowDigest(const QStringList &columns, const std::vector<QVariant> &values)
{
    return RowDigest(columns)(values);
}

RowDigest::RowDigest(const QStringList &columns, const QStringList &leftOut)
{
    for (int i = 0; i < columns.size(); ++i) {
        // The index kept is the column's place in the caller's rows, so values can stay in their
        // own order while names are sorted.
        if (!leftOut.contains(columns[i], Qt::CaseInsensitive))
            m_columns.emplace_back(columns[i].toLower().toUtf8(), i);
    }
    std::sort(m_columns.begin(), m_columns.end());
}

namespace {

// Appends a number's decimal digits.
void appendNumber(QByteArray &into, qint64 number)
{
    // A qint64 needs at most 20 characters with its sign, so to_chars() has room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    into.append(digits, end - digits);
}

// A value hashed as text: numbers as their decimal digits, whether read as
// numbers or as text.
void appendText(QByteArray &into, const char *text, qsizetype size)
{
    // The size is passed because the tag starts with a zero byte. The length before the text marks
    // where it ends: code 12 gives "code", the tag, then "2:12", whether it was read as a number
    // or as text.
    into.append("\0T", 2);
    appendNumber(into, size);
    into.append(':');
    into.append(text, size);
}

void appendText(QByteArray &into, const QByteArray &text)
{
    appendText(into, text.constData(), text.size());
}

// A whole number hashed as text: its decimal digits.
void appendNumberText(QByteArray &into, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    appendText(into, digits, end - digits);
}

} // namespace

QByteArray RowDigest::digest(
    const std::vector<QVariant> &values, int replaced, std::int64_t replacement) const
{
    // The row goes into one buffer and is hashed at once: the same bytes as
    // hashing it piece by piece.
    QByteArray row;
    row.reserve(256);
    for (const auto &[name, i] : m_columns) {
        row.append(name);
        // replaced is an index into the caller's columns, not a place in the sorted list; -1
        // matches none.
        if (i == replaced) {
            appendNumberText(row, replacement);
            continue;
        }
        const QVariant &value = values.at(size_t(i));
        // Null has its own tag, so it differs from an empty text, which is written as "0:".
        if (!value.isValid() || value.isNull()) {
            row.append("\0N", 2);
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            row.append("\0B", 2);
            appendNumber(row, bytes.size());
            row.append(':');
            row.append(bytes);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            appendNumberText(row, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            // 17 significant digits tell any two different doubles apart, and a whole value such
            // as 5.0 becomes "5", the same as the integer 5.
            appendText(row, QByteArray::number(value.toDouble(), 'g', 17));
        } else if (const db::TypedValue *typed = db::TypedValue::of(value)) {
            appendText(row, typed->text().toUtf8());
        } else {
            appendText(row, value.toString().toUtf8());
        }
    }
    return QCryptographicHash::hash(row, QCryptographicHash::Sha256).left(8);
}

QByteArray RowDigest::operator()(const std::vector<QVariant> &values) const
{
    return digest(values, -1, 0);
}

QByteArray RowDigest::ofRows(const std::vector<std::vector<QVariant>> &rows, int replaced,
    const std::vector<std::int64_t> &replacements) const
{
    QByteArray digests;
    digests.reserve(qsizetype(8 * rows.size()));
    // Row r's digest starts at byte 8 * r. With a replaced column, at() throws if there are fewer
    // replacements than rows.
    for (size_t r = 0; r < rows.size(); ++r)
        digests += digest(rows[r], replaced, replaced < 0 ? 0 : replacements.at(r));
    return digests;
}

} // namespace sabt
