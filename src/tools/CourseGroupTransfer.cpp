#include "CourseGroupTransfer.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/WorkingContext.h"

#include <QStringList>

namespace sabt {

namespace {

const QString kTable = QStringLiteral("CourseGroups");
const QString kTempName = QStringLiteral("cg");

constexpr int kLowestYear = 0;
constexpr int kHighestYear = 200;
constexpr int kLowestPeriod = 1;
constexpr int kHighestPeriod = 6;

void requireWithin(int value, int lowest, int highest, const QString &what)
{
    if (value < lowest || value > highest)
        throw Error(QStringLiteral("%1 %2 پذیرفته نیست: باید از %3 تا %4 باشد. چیزی تغییر نکرد.")
                        .arg(what)
                        .arg(value)
                        .arg(lowest)
                        .arg(highest));
}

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

// SQL Server: the steps as one batch, one round trip, in a transaction of
// the server's own: an error under XACT_ABORT ends it on the server, and the
// connection is left with none open. A preview wraps it in one more, rolled
// back at the end. The count of the insert comes back as the batch's one
// result set.
std::int64_t addOnServer(SchoolConnection &connection, const CourseGroupPeriods &periods, bool preview)
{
    const QString rollbackIfOpen = QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRAN");
    const Steps s = steps(connection.dialect().tempTable(kTempName));
    const QStringList text = { QStringLiteral("SET XACT_ABORT ON;"), QStringLiteral("BEGIN TRAN;"),
        s.fill + QLatin1Char(';'), s.update + QLatin1Char(';'), s.insert,
        QStringLiteral("SELECT @@ROWCOUNT AS added;"), s.drop, QStringLiteral("COMMIT TRAN;") };
    std::int64_t added = -1;
    try {
        if (preview)
            connection.db().execute(QStringLiteral("BEGIN TRAN"));
        makeCopy(connection);
        auto batch = connection.prepare(text.join(QLatin1Char('\n')));
        batch->bindAll(periods.fromYear, periods.fromPeriod, periods.toYear, periods.toPeriod);
        do {
            while (batch->next())
                added = batch->int64(QStringLiteral("added"));
        } while (batch->nextResult());
        if (preview)
            connection.db().execute(rollbackIfOpen);
    } catch (...) {
        try {
            connection.db().execute(rollbackIfOpen);
        } catch (...) {
            // The error that ended the transfer is the one worth reporting.
        }
        throw;
    }
    if (added < 0)
        throw Error(QStringLiteral("پاسخ سرور به انتقال درس گروه ها ناقص بود؛ چیزی تغییر نکرد."));
    return added;
}

// SQLite: the same steps one statement at a time.
std::int64_t addOneByOne(SchoolConnection &connection, const CourseGroupPeriods &periods)
{
    const Steps s = steps(connection.dialect().tempTable(kTempName));
    auto fill = connection.prepare(s.fill);
    fill->bindAll(periods.fromYear, periods.fromPeriod);
    fill->exec();
    auto update = connection.prepare(s.update);
    update->bindAll(periods.toYear, periods.toPeriod);
    update->exec();
    const std::int64_t added = connection.db().execute(s.insert);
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
    SchoolConnection &connection, int kind, const CourseGroupPeriods &periods, bool preview)
{
    if (!isNiroKind(kind))
        throw Error(QStringLiteral("انتقال درس گروه ها برای مدرسه نوع %1 پشتیبانی "
                                   "نمی‌شود:"
                                   " فقط متوسطه دوم (نوع 1 و 2). چیزی تغییر نکرد.")
                        .arg(kind));
    requireWithin(periods.fromYear, kLowestYear, kHighestYear, QStringLiteral("سال مبدا"));
    requireWithin(periods.fromPeriod, kLowestPeriod, kHighestPeriod, QStringLiteral("دوره مبدا"));
    requireWithin(periods.toYear, kLowestYear, kHighestYear, QStringLiteral("سال جاری"));
    requireWithin(periods.toPeriod, kLowestPeriod, kHighestPeriod, QStringLiteral("دوره جاری"));

    ChangeRecord record;
    record.operation = QStringLiteral("course-groups");
    record.inputs = periods.inputs();
    std::int64_t added = 0;
    if (connection.dialect().isSqlServer()) {
        added = addOnServer(connection, periods, preview);
    } else {
        db::Transaction transaction(connection.db());
        makeCopy(connection);
        added = addOneByOne(connection, periods);
        // A preview ends by the transaction's rollback.
        if (!preview)
            transaction.commit();
    }
    record.tables.push_back({ kTable, 0, 0, added });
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
