/*
 * Decides which destination column takes each local column, and what value it gets. The pairs from
 * matchColumns() carry the destination's kind and the grade flag, so restoredValue() needs neither
 * statement again. A value the column cannot take comes back as an empty optional with its reason
 * in problem, which nullValueLine() puts into a log line. The SQL expressions in SetRestore.cpp
 * must give the same values as restoredValue() wherever they take a value as it is.
 */
#include "RestoreColumns.h"

#include "ReferenceSteps.h"
#include "db/Statement.h"

#include <QSet>
#include <cmath>

namespace sabt {

namespace {

// A null inside the optional is a valid result; only an empty optional means refused, and only
// then is problem set. Kinds other than Integer and Real take the value unchanged.
std::optional<QVariant> valueFor(const QVariant &value, db::ColumnType::Kind kind, QString &problem)
{
    if (value.isNull())
        return value;
    if (kind == db::ColumnType::Kind::Integer) {
        switch (value.typeId()) {
        case QMetaType::LongLong:
            return value;
        case QMetaType::Double: {
            // An integer's value within the 64-bit range (-2^63 up to, not
            // including, 2^63).
            const double d = value.toDouble();
            // The range is tested before the cast because casting a double outside it is
            // undefined. 3.0 gives 3, while 3.5 goes on to the refusal below.
            if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0
                && d < 9223372036854775808.0)
                return QVariant::fromValue<qint64>(static_cast<qint64>(d));
            break;
        }
        case QMetaType::QString: {
            bool ok = false;
            // Text must be a whole number apart from outer spaces: " 12 " gives 12, but "12.0" and
            // an empty text are refused.
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QVariant::fromValue<qint64>(n);
            break;
        }
        default:
            break;
        }
        problem = QStringLiteral("'%1' is not a valid integer value").arg(value.toString());
        return std::nullopt;
    }
    if (kind == db::ColumnType::Kind::Real) {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
            return value;
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        problem = QStringLiteral("'%1' is not a valid floating point value").arg(value.toString());
        return std::nullopt;
    }
    return value;
}

} // namespace

std::vector<ColumnPair> matchColumns(
    db::Statement &source, db::Statement &destination, const QString &localTable)
{
    // Matches by name are all made first, so that a renamed column cannot take a destination
    // column that a later local column has by its own name.
    std::vector<int> target(source.columnCount(), -1);
    QSet<int> taken;
    for (int i = 0; i < source.columnCount(); ++i) {
        target[i] = destination.columnIndex(source.columnName(i));
        if (target[i] >= 0)
            taken.insert(target[i]);
    }
    std::vector<ColumnPair> pairs;
    for (int i = 0; i < source.columnCount(); ++i) {
        const QString localName = source.columnName(i);
        int j = target[i];
        bool gradeFromBits = false;
        for (const RenamedColumn &renamed : renamedColumns(localTable)) {
            if (j >= 0 || renamed.local.compare(localName, Qt::CaseInsensitive) != 0)
                continue;
            for (const QString &sourceName : renamed.sources) {
                const int k = destination.columnIndex(sourceName);
                // A source already taken is passed over for the next one in the list, so no rename
                // fills a column twice.
                if (k >= 0 && !taken.contains(k)) {
                    j = k;
                    gradeFromBits = renamed.gradeFromBits;
                    taken.insert(k);
                    break;
                }
            }
        }
        if (j >= 0)
            pairs.push_back(
                { i, localName, destination.columnName(j), destination.columnType(j).kind, gradeFromBits });
    }
    return pairs;
}

std::optional<QVariant> restoredValue(const QVariant &local, const ColumnPair &pair, QString &problem)
{
    // The grade becomes its bit before the kind is checked: 3 gives 4, and a grade outside 1 to 6
    // gives null with no problem reported.
    return valueFor(pair.gradeFromBits ? gradeAsBit(local) : local, pair.kind, problem);
}

QString nullValueLine(
    const QString &localTable, std::int64_t record, const QString &field, const QString &problem)
{
    return QStringLiteral(
        "Error copying table \"%1\". Record #%2, field '%3' was copied with Null value due to "
        "error: %4")
        .arg(localTable)
        .arg(record)
        .arg(field, problem);
}

QString refusedRowLine(const QString &localTable, std::int64_t record, const QString &error)
{
    // The error goes in last, so a percent sign and digit in its text are not replaced by a later
    // arg().
    return QStringLiteral("Error copying table \"%1\". Record #%2 was not imported due to error: %3")
        .arg(localTable)
        .arg(record)
        .arg(error);
}

} // namespace sabt
