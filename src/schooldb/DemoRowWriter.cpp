#include "DemoRowWriter.h"

#include "Dialect.h"

namespace sabt {

DemoRowWriter::DemoRowWriter(db::Connection &connection, const QString &table, const QStringList &columns)
{
    const Dialect dialect(Dialect::Kind::Sqlite);
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        names.append(dialect.quote(column));
        marks.append(QStringLiteral("?"));
    }
    m_statement = connection.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(dialect.quote(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
}

void DemoRowWriter::bindOne(int index, double value)
{
    m_statement->bindText(index, QString::number(value, 'f', 2));
}

} // namespace sabt
