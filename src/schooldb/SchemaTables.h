#pragma once

#include "Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sabt::schema {

// A column type that both dialects can render.
enum class ColumnType {
    Int, // int / INTEGER
    BigInt, // bigint / INTEGER: student codes
    Real, // float / REAL: scores and averages
    Text, // nvarchar(length) / NVARCHAR(length)
    Bytes, // varbinary(max) / BLOB: photos
};

struct Column {
    QString name;
    ColumnType type;
    int length = 0; // characters of a Text column
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList primaryKey; // empty when the table has none
};

// Every table of a family's databases, in the order they are created.
const QList<Table> &tables(Family family);

// The table of that name (compared without regard to case), or nullptr.
const Table *findTable(Family family, const QString &name);

} // namespace sabt::schema
