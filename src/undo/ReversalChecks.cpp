/*
 * Guards an undo against a schema or data that has moved on. columnsOf() turns names into the
 * catalog's spelling, carriesKey() and codeOf() answer from the resulting column lists, and the
 * failures leave as exceptions: Error for a missing column or a wrong row count, UndoRefused,
 * itself an Error, from refuse().
 */
#include "ReversalChecks.h"

#include "RowMatching.h"

#include <algorithm>

namespace sabt::reversal {

using namespace rows;

QStringList columnsOf(const TableCatalog::Table &table, const QStringList &names)
{
    QStringList columns;
    for (const QString &name : names) {
        const QString column = TableCatalog::column(table, name);
        if (column.isEmpty())
            throw Error(
                QStringLiteral("جدول «%1» ديگر ستون «%2» را ندارد؛ چيزي تغيير نكرد.").arg(table.name, name));
        columns << column;
    }
    return columns;
}

bool carriesKey(const TableCatalog::Table &table, const QStringList &columns)
{
    // A table without a key gives false; all_of alone would say true for its empty list.
    return !table.keyColumns.isEmpty()
        && std::all_of(table.keyColumns.begin(), table.keyColumns.end(),
            [&columns](const QString &key) { return indexOf(columns, key) >= 0; });
}

QString codeOf(const TableCatalog::Table &table, const QStringList &columns, const Row &row)
{
    if (table.codeColumn.isEmpty() || indexOf(columns, table.codeColumn) < 0)
        return QString();
    // The row must run parallel to columns; at() throws on a shorter one.
    return valueText(row.at(size_t(indexOf(columns, table.codeColumn))));
}

[[noreturn]] void refuse(
    bool added, const TableCatalog::Table &table, const QString &code, const QString &key)
{
    QString where = QStringLiteral("جدول «%1»").arg(table.name);
    if (!code.isEmpty())
        where += QStringLiteral("، كد دانش‌آموز %1").arg(code);
    if (!key.isEmpty())
        where += QStringLiteral("، كليد %1").arg(key);
    // One arg() call fills both places in a single pass, so a "%2" inside the key's text is not
    // taken for a placeholder.
    throw UndoRefused(
        QStringLiteral("برگرداندن انجام نشد: رديفي در %1 پس از اين تغيير %2. چيزي تغيير نكرد.")
            .arg(where, added ? QStringLiteral("افزوده شده است") : QStringLiteral("ويرايش يا پاك شده است")));
}

void expectRows(std::int64_t done, std::int64_t expected, const TableCatalog::Table &table)
{
    if (done != expected)
        throw Error(QStringLiteral("در جدول «%1» به جاي %2 رديف %3 رديف نوشته شد؛ چيزي تغيير نكرد.")
                        .arg(table.name)
                        .arg(expected)
                        .arg(done));
}

} // namespace sabt::reversal
