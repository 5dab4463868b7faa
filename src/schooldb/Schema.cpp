#include "Schema.h"

#include "SchemaTables.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QStringList>

namespace sabt {

namespace {

QString typeName(const schema::Column &column, const Dialect &dialect)
{
    const bool server = dialect.isSqlServer();
    switch (column.type) {
    case schema::ColumnType::Int:
        return server ? QStringLiteral("int") : QStringLiteral("INTEGER");
    case schema::ColumnType::BigInt:
        return server ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
    case schema::ColumnType::Real:
        return server ? QStringLiteral("float") : QStringLiteral("REAL");
    case schema::ColumnType::Text:
        return (server ? QStringLiteral("nvarchar(%1)") : QStringLiteral("NVARCHAR(%1)")).arg(column.length);
    case schema::ColumnType::Bytes:
        break;
    }
    return server ? QStringLiteral("varbinary(max)") : QStringLiteral("BLOB");
}

// CREATE TABLE for one table; qualifiedName is the table's name as the
// statement writes it.
QString createTable(const schema::Table &table, const QString &qualifiedName, const Dialect &dialect)
{
    QStringList lines;
    for (const schema::Column &column : table.columns) {
        QString line = QStringLiteral("    ") + dialect.quote(column.name) + QLatin1Char(' ')
            + typeName(column, dialect);
        if (table.primaryKey.contains(column.name))
            line += QStringLiteral(" NOT NULL");
        lines.append(line);
    }
    if (!table.primaryKey.isEmpty()) {
        QStringList keyColumns;
        for (const QString &name : table.primaryKey)
            keyColumns.append(dialect.quote(name));
        QString constraint = QStringLiteral("    ");
        if (dialect.isSqlServer())
            constraint += QStringLiteral("CONSTRAINT ") + dialect.quote(QStringLiteral("PK_") + table.name)
                + QLatin1Char(' ');
        lines.append(constraint + QStringLiteral("PRIMARY KEY (") + keyColumns.join(QStringLiteral(", "))
            + QLatin1Char(')'));
    }
    return QStringLiteral("CREATE TABLE ") + qualifiedName + QStringLiteral(" (\n")
        + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
}

// The statement for one table; on SQL Server it leaves an existing table alone.
QString tableStatement(const schema::Table &table, const Dialect &dialect, const QString &sqliteSchema)
{
    if (dialect.isSqlServer()) {
        return QStringLiteral("IF OBJECT_ID(N'dbo.%1', N'U') IS NULL\n").arg(table.name)
            + createTable(table, QStringLiteral("dbo.") + dialect.quote(table.name), dialect);
    }
    const QString prefix
        = sqliteSchema.isEmpty() ? QString() : dialect.quote(sqliteSchema) + QLatin1Char('.');
    return createTable(table, prefix + dialect.quote(table.name), dialect);
}

// The schema a SQLite connection keeps the school's tables in.
QString sqliteSchemaOf(db::Connection &connection)
{
    auto databases = connection.prepare(QStringLiteral("PRAGMA database_list"));
    while (databases->next()) {
        if (databases->text(QStringLiteral("name")) == QLatin1String("dbo"))
            return QStringLiteral("dbo");
    }
    return QStringLiteral("main");
}

} // namespace

Family familyFromName(const QString &name)
{
    static const struct {
        const char *name;
        Family family;
    } names[] = {
        { "niro", Family::Niro },
        { "rahnamaee", Family::Rahnamaee },
        { "tosifi", Family::Tosifi },
        { "companion", Family::Companion },
    };
    for (const auto &entry : names) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.family;
    }
    throw Error(
        QStringLiteral("Unknown database family \"%1\": expected niro, rahnamaee, tosifi or companion")
            .arg(name));
}

QString schemaScript(Family family, const Dialect &dialect)
{
    QString script;
    for (const schema::Table &table : schema::tables(family))
        script += tableStatement(table, dialect, QString()) + QStringLiteral(";\n\n");
    return script;
}

void createSchema(db::Connection &connection, Family family, const Dialect &dialect)
{
    const QString sqliteSchema = dialect.isSqlServer() ? QString() : sqliteSchemaOf(connection);
    db::Transaction transaction(connection);
    for (const schema::Table &table : schema::tables(family))
        connection.execute(tableStatement(table, dialect, sqliteSchema));
    transaction.commit();
}

} // namespace sabt
