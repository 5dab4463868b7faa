/*
 * Builds the SQL names and conditions that the merge statements of one table are put together
 * from. The constructor quotes the names and joins the key comparisons; the methods set them into
 * subqueries that refer to the outer row.
 */
#include "MergeTableTexts.h"

#include "schooldb/Dialect.h"

namespace sabt {

namespace {

// An alias that is not the table's own name, which the statements use for
// the outer row.
QString aliasBeside(const QString &table, const QString &alias)
{
    // A table itself named c gets the alias cc, so the outer and inner rows stay distinct.
    return table.compare(alias, Qt::CaseInsensitive) == 0 ? alias + alias : alias;
}

} // namespace

MergeTableTexts::MergeTableTexts(const Dialect &dialect, const StudentCodeTables::Table &table)
    : name(QStringLiteral("dbo.") + dialect.quote(table.name))
    , code(dialect.quote(table.codeColumn))
    , outer(dialect.quote(table.name))
    , inner(dialect.quote(aliasBeside(table.name, QStringLiteral("c"))))
    , pairs(dialect.quote(aliasBeside(table.name, QStringLiteral("p"))))
{
    for (const QString &key : table.keyColumns)
        sameKeys += QStringLiteral(" AND %1.%2 = %3.%2").arg(inner, dialect.quote(key), outer);
}

QString MergeTableTexts::collidesWith(const QString &correct) const
{
    // Without key columns sameKeys is empty, and any row of the correct code satisfies the EXISTS.
    // The values go in by one arg() call, so a percent sign in a name is not taken for a
    // placeholder.
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 AS %2 WHERE %2.%3 = %4%5)")
        .arg(name, inner, code, correct, sameKeys);
}

QString MergeTableTexts::correctOfRow(const QString &pairsTable) const
{
    return QStringLiteral("(SELECT %1.c FROM %2 AS %1 WHERE %1.i = %3.%4)")
        .arg(pairs, pairsTable, outer, code);
}

QString MergeTableTexts::ofPairs(const QString &pairsTable) const
{
    return QStringLiteral("%1 IN (SELECT i FROM %2)").arg(code, pairsTable);
}

QString rowsChangedDuringMerge(const QString &table)
{
    return QStringLiteral(
        "رديف‌هاي جدول %1 در ميان ادغام تغيير كرد؛ چيزي تغيير "
        "نكرد.")
        .arg(table);
}

} // namespace sabt
