#include "RowDigest.h"

#include "db/TypedValue.h"

#include <QCryptographicHash>
#include <algorithm>

namespace sabt {

QByteArray rowDigest(const QStringList &columns, const std::vector<QVariant> &values)
{
    return RowDigest(columns)(values);
}

RowDigest::RowDigest(const QStringList &columns, const QStringList &leftOut)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (!leftOut.contains(columns[i], Qt::CaseInsensitive))
            m_columns.emplace_back(columns[i].toLower().toUtf8(), i);
    }
    std::sort(m_columns.begin(), m_columns.end());
}

namespace {

// A value hashed as text: numbers as their decimal digits, whether read as
// numbers or as text.
void appendText(QByteArray &into, const QByteArray &text)
{
    into.append("\0T", 2);
    into.append(QByteArray::number(text.size()));
    into.append(':');
    into.append(text);
}

} // namespace

QByteArray RowDigest::operator()(const std::vector<QVariant> &values) const
{
    // The row goes into one buffer and is hashed at once: the same bytes as
    // hashing it piece by piece.
    QByteArray row;
    row.reserve(256);
    for (const auto &[name, i] : m_columns) {
        row.append(name);
        const QVariant &value = values.at(size_t(i));
        if (!value.isValid() || value.isNull()) {
            row.append("\0N", 2);
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            row.append("\0B", 2);
            row.append(QByteArray::number(bytes.size()));
            row.append(':');
            row.append(bytes);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            appendText(row, QByteArray::number(value.toLongLong()));
        } else if (value.typeId() == QMetaType::Double) {
            appendText(row, QByteArray::number(value.toDouble(), 'g', 17));
        } else if (const db::TypedValue *typed = db::TypedValue::of(value)) {
            appendText(row, typed->text().toUtf8());
        } else {
            appendText(row, value.toString().toUtf8());
        }
    }
    return QCryptographicHash::hash(row, QCryptographicHash::Sha256).left(8);
}

} // namespace sabt
