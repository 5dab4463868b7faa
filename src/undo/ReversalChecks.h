#pragma once

#include "connect/TableCatalog.h"
#include "db/Error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace sabt {

// An undo that would write over work done since the change: a row the change
// left is no longer as it left it, or a row now stands where the undo would
// put one back. The message names the table, the student code and the key.
class UndoRefused : public Error {
public:
    using Error::Error;
};

namespace reversal {

// The catalog's spelling of each name, which the table must still have;
// throws sabt::Error naming the table and the column otherwise.
QStringList columnsOf(const TableCatalog::Table &table, const QStringList &names);

// Whether rows of those columns carry the table's whole key.
bool carriesKey(const TableCatalog::Table &table, const QStringList &columns);

// The student code of a row of those columns, as a refusal shows it; empty
// when the table or the columns have none.
QString codeOf(
    const TableCatalog::Table &table, const QStringList &columns, const std::vector<QVariant> &row);

// Throws UndoRefused for a row added (or edited or deleted) since the change,
// naming the table, the student code and the key.
[[noreturn]] void refuse(
    bool added, const TableCatalog::Table &table, const QString &code, const QString &key);

// Throws when a write changed another number of rows than it should.
void expectRows(std::int64_t done, std::int64_t expected, const TableCatalog::Table &table);

} // namespace reversal

} // namespace sabt
