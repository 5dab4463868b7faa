#include "ReferenceCopy.h"

#include "ReferenceAttachment.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "schooldb/SchoolKind.h"

#include <QStringList>
#include <memory>
#include <optional>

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

// The local table's columns as the copy creates them: the names of the
// step, the types of the statement's result (its first row's, where a
// column has no declared type).
struct LocalColumns {
    QStringList definitions;
    QStringList names;
};

LocalColumns localColumns(db::Statement &source, const CopyStep &step)
{
    LocalColumns columns;
    for (int i = 0; i < source.columnCount(); ++i) {
        const QString name = localDialect.quote(step.localColumnName(source.columnName(i)));
        columns.definitions << name + localType(source.columnType(i));
        columns.names << name;
    }
    return columns;
}

// Replaces the local table with the rows of source, whose first row (if any)
// is current. Returns the rows copied, or -1 when progress asked to stop.
std::int64_t replaceTable(db::Statement &source, bool hasRow, const CopyStep &step, db::Connection &local,
    const ReferenceProgress &progress)
{
    const QString &table = step.localTable;
    const int columns = source.columnCount();
    const LocalColumns made = localColumns(source, step);
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks << QStringLiteral("?");
    const QString quoted = localDialect.quote(table);
    db::Transaction transaction(local);
    local.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
    local.execute(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, made.definitions.join(QStringLiteral(", "))));
    auto insert = local.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted, made.names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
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

// The same on SQLite by one statement: the local file is attached to the
// school connection, and the step's statement fills the table it made.
std::int64_t replaceWholeTable(std::unique_ptr<db::Statement> source, const CopyStep &step,
    db::Connection &school, const ReferenceProgress &progress)
{
    const LocalColumns made = localColumns(*source, step);
    source.reset();
    const QString quoted = referenceSchema() + QLatin1Char('.') + localDialect.quote(step.localTable);
    // A savepoint outside a transaction begins one, and its release commits it.
    school.execute(QStringLiteral("SAVEPOINT sabt_copy_table"));
    try {
        school.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoted);
        school.execute(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted, made.definitions.join(QStringLiteral(", "))));
        const std::int64_t rows = school.execute(
            QStringLiteral("INSERT INTO %1 (%2) ").arg(quoted, made.names.join(QStringLiteral(", ")))
            + step.statement);
        if (progress && !progress(step.localTable, rows)) {
            school.execute(QStringLiteral("ROLLBACK TO sabt_copy_table"));
            school.execute(QStringLiteral("RELEASE sabt_copy_table"));
            return -1;
        }
        school.execute(QStringLiteral("RELEASE sabt_copy_table"));
        return rows;
    } catch (...) {
        try {
            school.execute(QStringLiteral("ROLLBACK TO sabt_copy_table"));
            school.execute(QStringLiteral("RELEASE sabt_copy_table"));
        } catch (...) {
            // The error that came first is the one to report.
        }
        throw;
    }
}

// The file the local connection has open.
QString fileOf(db::Connection &local)
{
    auto file = local.prepare(QStringLiteral("SELECT file FROM pragma_database_list WHERE name = 'main'"));
    return file->next() ? file->text(0) : QString();
}

} // namespace

CopyResult copyReferenceTables(SchoolConnection &school, int kind, const QList<ReferenceBox> &boxes,
    db::Connection &local, const ReferenceProgress &progress)
{
    CopyResult result;
    const bool companion = isCompanionDatabase(school.databaseName());
    std::optional<ReferenceAttachment> attachment;
    if (!school.dialect().isSqlServer())
        attachment.emplace(school.db(), fileOf(local), FileAccess::ReadWrite);
    const bool wholeTables = attachment && attachment->attached();
    for (const CopyStep &step : copySteps(boxes, kind, companion, school.dialect())) {
        if (progress && !progress(step.localTable, 0)) {
            result.stopped = true;
            break;
        }
        auto source = school.prepare(step.statement);
        const bool hasRow = source->next();
        const std::int64_t rows = wholeTables
            ? replaceWholeTable(std::move(source), step, school.db(), progress)
            : replaceTable(*source, hasRow, step, local, progress);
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
