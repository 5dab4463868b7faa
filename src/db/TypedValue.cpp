/*
 * Ties TypedValue to Qt's meta-type system and translates its types to names and back. toVariant()
 * and of() both go through metaTypeId(), whose first call registers the converters, so a variant
 * made here can be read as text or number. The name table follows the order of Type, one place
 * lower because Type starts at 1.
 */
#include "TypedValue.h"

#include <array>

namespace sabt::db {

namespace {

constexpr std::array<const char *, 5> typeNames = { "decimal", "date", "time", "datetime", "datetimeoffset" };

// The text, and a decimal as a number, wherever a QVariant is asked for one.
int registered()
{
    QMetaType::registerConverter<TypedValue, QString>([](const TypedValue &value) { return value.text(); });
    QMetaType::registerConverter<TypedValue, qlonglong>([](const TypedValue &value) {
        const QString &text = value.text();
        // Cuts off the fraction without rounding: "12.9" gives 12.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        return (point < 0 ? text : text.left(point)).toLongLong();
    });
    QMetaType::registerConverter<TypedValue, double>(
        [](const TypedValue &value) { return value.text().toDouble(); });
    return qMetaTypeId<TypedValue>();
}

} // namespace

int TypedValue::metaTypeId()
{
    static const int id = registered();
    return id;
}

QVariant TypedValue::toVariant() const
{
    metaTypeId();
    return QVariant::fromValue(*this);
}

const TypedValue *TypedValue::of(const QVariant &value)
{
    return value.typeId() == metaTypeId() ? static_cast<const TypedValue *>(value.constData()) : nullptr;
}

QString TypedValue::boundText() const
{
    if (m_type != Type::DateTime)
        return m_text;
    QString text = m_text;
    // Position 10 follows a ten-character date; a text that is a date alone stays as it is.
    if (text.size() > 10 && text[10] == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    return text;
}

QString TypedValue::typeName() const
{
    return QString::fromLatin1(typeNames.at(size_t(m_type) - 1));
}

TypedValue::Type TypedValue::typeNamed(const QString &name)
{
    for (size_t i = 0; i < typeNames.size(); ++i) {
        if (name == QLatin1String(typeNames[i]))
            return Type(i + 1);
    }
    return Type(0);
}

} // namespace sabt::db
