#include "TableSnapshot.h"

#include "support/SchoolFixture.h"

namespace sabt::test {

QStringList snapshot(SchoolFixture &school)
{
    SchoolConnection &connection = school.connection();
    QStringList tables;
    {
        auto catalog = connection.prepare(connection.dialect().tableColumnsQuery());
        while (catalog->next()) {
            const QString table = catalog->text(QStringLiteral("tablename"));
            if (!tables.contains(table))
                tables << table;
        }
    }
    QStringList rows;
    for (const QString &table : std::as_const(tables)) {
        auto query
            = connection.prepare(QStringLiteral("SELECT * FROM dbo.") + connection.dialect().quote(table));
        while (query->next()) {
            QStringList values;
            for (int i = 0; i < query->columnCount(); ++i) {
                const QVariant value = query->value(i);
                values << (value.isNull() ? QStringLiteral("-")
                        : value.typeId() == QMetaType::QByteArray
                        ? QString::fromLatin1(value.toByteArray().toHex())
                        : value.toString());
            }
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    rows.sort();
    return rows;
}

} // namespace sabt::test
