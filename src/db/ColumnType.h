#pragma once

#include <QString>

namespace sabt::db {

// What a result column holds, as far as a table made from the result needs
// to know: the kind of its values and, for text, its length in characters.
struct ColumnType {
    enum class Kind { Unknown, Integer, Real, Text, Bytes };

    Kind kind = Kind::Unknown;
    int length = 0; // characters of a text column; 0 when unlimited or unknown

    // The type a declared type name stands for, by SQLite's affinity rules,
    // which read SQL Server's names the same way: "int", "bigint", "bit" are
    // integers, "nvarchar(30)" text of 30 characters, "float" and "decimal"
    // real numbers, "varbinary" and "image" bytes. An empty name is Unknown.
    static ColumnType fromDeclared(const QString &declared);

    bool operator==(const ColumnType &) const = default;
};

} // namespace sabt::db
