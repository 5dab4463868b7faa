#pragma once

#include "CodeMerge.h"

#include <QString>

namespace sabt {

class Dialect;

// The names one table's merge statements use, for both dialects.
struct MergeTableTexts {
    QString name; // dbo.Table
    QString code; // the code column, quoted
    QString outer; // the table's bare name, which the statements use for the outer row
    QString inner; // an alias for the same table inside them
    QString pairs; // an alias for the table of pairs
    QString sameKeys; // " AND inner.key = outer.key" for every key column

    MergeTableTexts(const Dialect &dialect, const StudentCodeTables::Table &table);

    // The outer row, of an incorrect code, collides with a row of its
    // correct code: the same key columns, or any row for a table without
    // them. correct is that code as an expression of the outer row.
    QString collidesWith(const QString &correct) const;
    // The correct code of the outer row's incorrect code, from the pairs
    // (columns i and c) in pairsTable.
    QString correctOfRow(const QString &pairsTable) const;
    // The outer row is of one of the pairs' incorrect codes.
    QString ofPairs(const QString &pairsTable) const;
};

// The error of a merge that found a table's rows changed under it (another
// session's write between its statements).
QString rowsChangedDuringMerge(const QString &table);

} // namespace sabt
