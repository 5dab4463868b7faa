#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <utility>

namespace sabt::db {

// A value that no C++ number or date type carries whole, kept as the
// database's own text with the SQL type it came with: a decimal or money of
// up to 38 digits ("-922337203685477.5808"), a date ("0001-01-01"), a time
// ("23:59:59.1234567"), a date and time ("9999-12-31 23:59:59.997") and one
// with its offset ("2024-03-20 10:00:00.0000000 +03:30"); four-digit years,
// every fraction digit the column holds.
//
// Statement::value() gives one for a decimal with a scale or beyond qint64
// (a decimal without a scale that fits reads as qint64), and on SQL Server
// for dates and times; text() gives its text, int64() a decimal's whole
// part. In a QVariant (toVariant()) it converts to its text, and a decimal
// to a number, and compares equal to the same value of the same type.
// Statement::bindValue() binds it as its own SQL type (on SQLite as the
// text, which the column's affinity stores as SQLite stores the literal).
class TypedValue {
public:
    enum class Type : quint8 { Decimal = 1, Date, Time, DateTime, DateTimeOffset };

    TypedValue() = default;
    // precision and scale as the column gives them: a decimal's digits and
    // digits after the point, a time's fraction digits in scale.
    TypedValue(Type type, QString text, int precision = 0, int scale = 0)
        : m_type(type)
        , m_text(std::move(text))
        , m_precision(precision)
        , m_scale(scale)
    { }

    Type type() const { return m_type; }
    const QString &text() const { return m_text; }
    int precision() const { return m_precision; }
    int scale() const { return m_scale; }

    // The text as a server parses it whatever its language and date
    // settings: a date and time with a 'T' between them.
    QString boundText() const;

    // A short name of the type ("decimal", "date", ...), as the journal keeps
    // it, and back; Type() (0) for a name it does not know.
    QString typeName() const;
    static Type typeNamed(const QString &name);

    QVariant toVariant() const;
    // The value of a variant that holds one; null when it holds another type.
    static const TypedValue *of(const QVariant &value);
    static int metaTypeId();

    bool operator==(const TypedValue &) const = default;

private:
    Type m_type = Type::Decimal;
    QString m_text;
    int m_precision = 0;
    int m_scale = 0;
};

} // namespace sabt::db

Q_DECLARE_METATYPE(sabt::db::TypedValue)
