#pragma once

#include "ChangeRecord.h"
#include "JournalEntry.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace sabt {

// A block as the journal's change_blocks table holds it. cells is CBOR: an
// array of rows, each an array of values; digests the rows' digests, eight
// bytes each; digest a digest of every field before it, which a journal
// written before blocks had one lacks (empty).
struct StoredBlock {
    std::int64_t part = 0;
    std::int64_t position = 0;
    QString table;
    QString kind;
    QString columns; // JSON array of names
    QString keyColumns; // JSON array of names
    QString codeColumn;
    bool emptied = false;
    QString generated; // JSON array of names; empty in a journal written before blocks had them
    std::int64_t rowCount = 0;
    QByteArray cells;
    QByteArray digests;
    QByteArray digest;
};

// What makes a stored block unusable, as the user reads it.
struct JournalDamage {
    QString what;
};

// The block of rows as the journal keeps it (see JournalBlock), with its
// digests.
StoredBlock encodeBlock(std::int64_t part, std::int64_t position, const TableRows &rows);
// The blocks of a part that hold rows, in order, positions from 1; many
// rows are encoded on several threads.
std::vector<StoredBlock> encodeBlocks(std::int64_t part, const std::vector<TableRows> &blocks);

// The block a stored block holds, checked against itself: its digest, its
// kind, its names, its row count, the width of each row, and every row's
// digest where the row is kept whole. Throws JournalDamage.
JournalBlock decodeBlock(const StoredBlock &stored);

// The digest of a stored block's fields; and of a part, from the digests of
// its blocks in order.
QByteArray blockDigest(const StoredBlock &stored);
QByteArray partDigest(const std::vector<QByteArray> &blockDigests);

} // namespace sabt
