#include "ReferenceCopy.h"

#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "schooldb/SchoolKind.h"

#include <QStringList>

namespace sabt {

namespace {

const Dialect localDialect(Dialect::Kind::Sqlite);

QString localType(const db::ColumnType &type)
{
    switch (type.kind) {
    case db::ColumnType::Kind::Integer:
        return QStringLiteral(" INTEGER");
    case db::ColumnType::Kind::Real:
        return QStringLiteral(" REAL");
    case db::ColumnType::Kind::Text:
        return type.length > 0 ? QStringLiteral(" NVARCHAR(%1)").arg(type.length) : QStringLiteral(" TEXT");
    case db::ColumnType::Kind::Bytes:
        return QStringLiteral(" BLOB");
    case db::ColumnType::Kind::Unknown:
        break;
    }
    return QString();
}

// Replaces the local table with the rows of source, whose first row (if any)
// is current. Returns the rows copied, or -1 when progress asked to stop.
std::int64_t replaceTable(db::Statement &source, bool hasRow, const CopyStep &step, db::Connection &local,
    const ReferenceProgress &progress)
{
    const QString &table = step.localTable;
    const int columns = source.columnCount();
    QStringList definitions;
    QStringList names;
    QStringList marks;
    for (int i = 0; i < columns; ++i) {
        const QString name = localDialect.quote(step.localColumnName(source.columnName(i)));
        definitions << name + localType(source.columnType(i));
        names << name;
        marks << QStringLiteral("?");
    }
    const QString quoted = localDialect.quote(table);
    db::Transaction transaction(local);
    local.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
    local.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, definitions.join(QStringLiteral(", "))));
    auto insert
        = local.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoted, names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
    std::int64_t rows = 0;
    for (; hasRow; hasRow = source.next()) {
        insert->reset();
        for (int i = 0; i < columns; ++i)
            insert->bindColumn(i + 1, source, i);
        insert->exec();
        if (++rows % referenceBatchRows == 0 && progress && !progress(table, rows))
            return -1;
    }
    transaction.commit();
    return rows;
}

} // namespace

CopyResult copyReferenceTables(SchoolConnection &school, int kind, const QList<ReferenceBox> &boxes,
    db::Connection &local, const ReferenceProgress &progress)
{
    CopyResult result;
    const bool companion = isCompanionDatabase(school.databaseName());
    for (const CopyStep &step : copySteps(boxes, kind, companion, school.dialect())) {
        if (progress && !progress(step.localTable, 0)) {
            result.stopped = true;
            break;
        }
        auto source = school.prepare(step.statement);
        const bool hasRow = source->next();
        const std::int64_t rows = replaceTable(*source, hasRow, step, local, progress);
        if (rows < 0) {
            result.stopped = true;
            break;
        }
        result.tables.push_back({ step.localTable, rows });
        if (progress)
            progress(step.localTable, rows);
    }
    return result;
}

} // namespace sabt
