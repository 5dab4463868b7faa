/*
 * Converts journal entries and their per-table counts to JSON, reads the counts back, and works
 * out counts from the blocks of rows a change kept. tablesJson() and tablesOf() are a pair and
 * must agree on every field name, because a name only one of them knows reads back as zero or
 * empty without an error.
 */
#include "JournalEntry.h"

namespace sabt {

QJsonObject JournalEntry::toJson() const
{
    QJsonObject object { { QStringLiteral("id"), qint64(id) }, { QStringLiteral("time"), time },
        { QStringLiteral("user"), user }, { QStringLiteral("server"), server },
        { QStringLiteral("database"), database }, { QStringLiteral("operation"), operation },
        { QStringLiteral("inputs"), inputs }, { QStringLiteral("tables"), tablesJson(tables) },
        { QStringLiteral("outcome"), state }, { QStringLiteral("rowsKept"), qint64(rowsKept) } };
    // Left out when empty, so a reader must take a missing error or committed as none.
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    if (!committed.isEmpty())
        object.insert(QStringLiteral("committed"), committed);
    return object;
}

QJsonArray tablesJson(const std::vector<TableChange> &tables)
{
    QJsonArray array;
    for (const TableChange &change : tables) {
        QJsonObject object { { QStringLiteral("table"), change.table },
            { QStringLiteral("deleted"), qint64(change.deleted) },
            { QStringLiteral("moved"), qint64(change.moved) },
            { QStringLiteral("written"), qint64(change.written) } };
        if (change.refused)
            object.insert(QStringLiteral("refused"), qint64(*change.refused));
        array.append(object);
    }
    return array;
}

std::vector<TableChange> tablesOf(const QJsonArray &json)
{
    std::vector<TableChange> tables;
    for (const QJsonValue &value : json) {
        const QJsonObject object = value.toObject();
        // Filled by position, so the order must follow the fields of TableChange: swapping two
        // counts there would compile and mix them up here.
        TableChange change { object.value(QStringLiteral("table")).toString(),
            object.value(QStringLiteral("deleted")).toInteger(),
            object.value(QStringLiteral("moved")).toInteger(),
            object.value(QStringLiteral("written")).toInteger() };
        // Tested with contains() because toInteger() gives 0 for a missing field, which would turn
        // "not counted" into "none refused".
        if (object.contains(QStringLiteral("refused")))
            change.refused = object.value(QStringLiteral("refused")).toInteger();
        tables.push_back(change);
    }
    return tables;
}

void addBlockCounts(std::vector<TableChange> &into, const std::vector<TableRows> &rows)
{
    for (const TableRows &block : rows) {
        TableChange change { block.table };
        const std::int64_t count = block.rowCount();
        // A block has one kind and so fills one count; addCounts() then sums by table. Blocks of 3
        // deleted and 2 added rows of the same table end as deleted 3, written 2.
        switch (block.kind) {
        case TableRows::Kind::Deleted:
            change.deleted = count;
            break;
        case TableRows::Kind::Moved:
            change.moved = count;
            break;
        case TableRows::Kind::Overwritten:
        case TableRows::Kind::Added:
        case TableRows::Kind::AddedRowids:
            change.written = count;
            break;
        }
        // Without this a block with no rows would list its table with nothing but zeros.
        if (count > 0)
            addCounts(into, change);
    }
}

} // namespace sabt
