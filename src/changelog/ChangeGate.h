#pragma once

#include "ChangeRecord.h"

#include <QJsonObject>

#include <vector>

namespace sabt {

namespace db {
class Transaction;
}

// The one way an operation commits a change to a school database: the rows
// the change deleted, moved, overwrote or added go into the journal, on
// disk, before the database commits. A run that commits in parts (a batch of
// students, of photos) passes each part's rows as it commits it.
class ChangeGate {
public:
    virtual ~ChangeGate() = default;

    // Keeps rows in the journal, then commits the transaction. When the
    // journal cannot be written, throws sabt::Error naming its file before
    // anything is committed; the transaction's owner rolls it back. When the
    // commit fails, the transaction is rolled back and the error thrown on.
    virtual void commit(db::Transaction &transaction, const std::vector<TableRows> &rows) = 0;

    // What a run that commits in parts will have committed once its next
    // part commits ("converted": students, "stored": photos, ...): the
    // journal keeps it with the part, so that a run whose program stops
    // still tells what it committed.
    virtual void setCommitted(const QJsonObject &committed) { (void)committed; }
};

} // namespace sabt
