#include "CourseGroupTransfer.h"

#include "changelog/AddedRowids.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/PeriodRange.h"
#include "schooldb/WorkingContext.h"

#include <QStringList>

namespace sabt {

namespace {

const QString kTable = QStringLiteral("CourseGroups");
const QString kTempName = QStringLiteral("cg");

// The steps after the copy is made, on the copy named temp: fill it with the
// source period's rows (binds the source year and period), move them to the
// target period (binds the target year and period), add those the target
// lacks, drop the copy.
struct Steps {
    QString fill;
    QString update;
    QString insert;
    QString drop;
};

Steps steps(const QString &temp)
{
    return {
        QStringLiteral("INSERT INTO %1 SELECT * FROM dbo.CourseGroups WHERE TimeYear = ? AND TimeDore = ?")
            .arg(temp),
        QStringLiteral("UPDATE %1 SET TimeYear = ?, TimeDore = ?").arg(temp),
        QStringLiteral(" INSERT INTO  dbo.CourseGroups SELECT * FROM   %1      \n"
                       "  where not exists(select 1 from dbo.CourseGroups cg2 where (cg2.SchoolCode = "
                       "%1.SchoolCode)    \n"
                       "  AND (cg2.TimeYear = %1.TimeYear)  AND (cg2.TimeDore = %1.TimeDore)     \n"
                       "  AND (cg2.CourseCode = %1.CourseCode)  AND (cg2.GroupCode = %1.GroupCode) )  ;   ")
            .arg(temp),
        QStringLiteral(" drop table %1    ").arg(temp),
    };
}

void makeCopy(SchoolConnection &connection)
{
    for (const QString &statement :
        connection.dialect().emptyTempCopy(kTempName, QStringLiteral("dbo.") + kTable))
        connection.db().execute(statement);
}

// The insert's condition: the copy's rows the target lacks.
QString lacking(const QString &temp)
{
    return QStringLiteral("not exists(select 1 from dbo.CourseGroups cg2 where"
                          " (cg2.SchoolCode = %1.SchoolCode) AND (cg2.TimeYear = %1.TimeYear)"
                          " AND (cg2.TimeDore = %1.TimeDore) AND (cg2.CourseCode = %1.CourseCode)"
                          " AND (cg2.GroupCode = %1.GroupCode))")
        .arg(temp);
}

// The groups the insert is about to add, read by its own condition.
QString addedRows(const QString &temp)
{
    return QStringLiteral("SELECT * FROM %1 WHERE ").arg(temp) + lacking(temp);
}

// The groups added, read before the insert, and its count after it; the
// two must agree, or another session added a group in between.
struct Added {
    TableRows rows;
    std::int64_t count = -1;
};

TableRows addedBlock()
{
    TableRows rows;
    rows.table = kTable;
    rows.kind = TableRows::Kind::Added;
    return rows;
}

// SQL Server: the steps as one batch, one round trip, in the connection's
// transaction; XACT_ABORT makes an error end it on the server. The batch
// returns the groups it is about to add, then the insert's count.
Added addOnServer(SchoolConnection &connection, const CourseGroupPeriods &periods)
{
    const QString temp = connection.dialect().tempTable(kTempName);
    const Steps s = steps(temp);
    const QStringList text = { QStringLiteral("SET XACT_ABORT ON;"), s.fill + QLatin1Char(';'),
        s.update + QLatin1Char(';'), addedRows(temp) + QLatin1Char(';'), s.insert,
        QStringLiteral("SELECT @@ROWCOUNT AS added;"), s.drop };
    makeCopy(connection);
    auto batch = connection.prepare(text.join(QLatin1Char('\n')));
    batch->bindAll(periods.fromYear, periods.fromPeriod, periods.toYear, periods.toPeriod);
    Added added { addedBlock(), -1 };
    bool rowsRead = false;
    do {
        if (!rowsRead) {
            // The first result set with columns is the groups; row counts
            // of the fill and the update may come before it.
            TableRows rows = addedBlock();
            readRows(*batch, rows);
            if (batch->columnCount() > 0) {
                added.rows = std::move(rows);
                rowsRead = true;
            }
            continue;
        }
        while (batch->next())
            added.count = batch->int64(QStringLiteral("added"));
    } while (batch->nextResult());
    if (added.count < 0)
        throw Error(QStringLiteral("پاسخ سرور به انتقال درس گروه ها ناقص بود؛ چیزی تغییر نکرد."));
    return added;
}

// SQLite: the same steps one statement at a time. The groups added are
// kept by the rowids they took (AddedRowids); in a table without rowids,
// read before the insert. The transaction keeps other writers out.
Added addOneByOne(SchoolConnection &connection, const CourseGroupPeriods &periods)
{
    const QString temp = connection.dialect().tempTable(kTempName);
    const Steps s = steps(temp);
    makeCopy(connection);
    auto fill = connection.prepare(s.fill);
    fill->bindAll(periods.fromYear, periods.fromPeriod);
    fill->exec();
    auto update = connection.prepare(s.update);
    update->bindAll(periods.toYear, periods.toPeriod);
    update->exec();
    if (std::optional<AddedRowids> rowids = AddedRowids::before(connection.db(), kTable)) {
        QStringList names;
        QStringList values;
        for (const QString &column : rowids->columns()) {
            names << connection.dialect().quote(column);
            values << temp + QLatin1Char('.') + connection.dialect().quote(column);
        }
        const std::int64_t count = connection.db().execute(
            QStringLiteral("INSERT INTO dbo.CourseGroups (%1) SELECT %2 FROM %3 WHERE ")
                .arg(names.join(QStringLiteral(", ")),
                    rowids->hashedValues(rowids->columns(), values).join(QStringLiteral(", ")), temp)
            + lacking(temp));
        std::optional<TableRows> rows = rowids->after(count);
        connection.db().execute(s.drop);
        if (!rows)
            return { addedBlock(), -1 };
        return { std::move(*rows), count };
    }
    Added added { addedBlock(), -1 };
    auto rows = connection.prepare(addedRows(temp));
    readRows(*rows, added.rows);
    rows.reset();
    added.count = connection.db().execute(s.insert);
    connection.db().execute(s.drop);
    return added;
}

} // namespace

CourseGroupPeriods CourseGroupPeriods::of(const WorkingContext &context)
{
    return { context.timeyear2, context.timedore2, context.timeyear, context.timedore };
}

QJsonObject CourseGroupPeriods::inputs() const
{
    return { { QStringLiteral("fromYear"), fromYear }, { QStringLiteral("fromPeriod"), fromPeriod },
        { QStringLiteral("year"), toYear }, { QStringLiteral("period"), toPeriod } };
}

ChangeRecord transferCourseGroups(
    SchoolConnection &connection, int kind, const CourseGroupPeriods &periods, ChangeGate &gate, bool preview)
{
    if (!isNiroKind(kind))
        throw Error(QStringLiteral("انتقال درس گروه ها برای مدرسه نوع %1 پشتیبانی "
                                   "نمی‌شود:"
                                   " فقط متوسطه دوم (نوع 1 و 2). چیزی تغییر نکرد.")
                        .arg(kind));
    const QString nothingChanged = QStringLiteral("چیزی تغییر نکرد.");
    requireYear(periods.fromYear, QStringLiteral("سال مبدا"), nothingChanged);
    requirePeriod(periods.fromPeriod, QStringLiteral("دوره مبدا"), nothingChanged);
    requireYear(periods.toYear, QStringLiteral("سال جاری"), nothingChanged);
    requirePeriod(periods.toPeriod, QStringLiteral("دوره جاری"), nothingChanged);

    ChangeRecord record;
    record.operation = QStringLiteral("course-groups");
    record.inputs = periods.inputs();
    db::Transaction transaction(connection.db());
    Added added = connection.dialect().isSqlServer() ? addOnServer(connection, periods)
                                                     : addOneByOne(connection, periods);
    if (added.count != added.rows.rowCount())
        throw Error(QStringLiteral(
            "درس گروه‌هاي نوبت جاري در ميان انتقال تغيير كرد؛ "
            "چیزی "
            "تغییر "
            "نکرد."));
    if (added.rows.kind == TableRows::Kind::Added) {
        for (const QString &key : { QStringLiteral("SchoolCode"), QStringLiteral("TimeYear"),
                 QStringLiteral("TimeDore"), QStringLiteral("CourseCode"), QStringLiteral("GroupCode") }) {
            for (const QString &column : added.rows.columns) {
                if (column.compare(key, Qt::CaseInsensitive) == 0)
                    added.rows.keyColumns << column;
            }
        }
    }
    record.tables.push_back({ kTable, 0, 0, added.count });
    record.before.push_back(std::move(added.rows));
    // A preview ends by the transaction's rollback.
    if (!preview)
        gate.commit(transaction, record.before);
    return record;
}

std::int64_t courseGroupsAdded(const ChangeRecord &record)
{
    std::int64_t added = 0;
    for (const TableChange &table : record.tables)
        added += table.written;
    return added;
}

} // namespace sabt
