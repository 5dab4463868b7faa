#include "ContextDetection.h"

#include "db/Error.h"
#include "schooldb/PeriodRange.h"
#include "schooldb/SchoolKind.h"

#include <QStringList>
#include <algorithm>

namespace sabt {

namespace {

QString noSchoolCodeMessage(const QString &databaseName)
{
    return QStringLiteral("نام پايگاه داده «%1» با Niro، niro، Rahnamaee يا Tosifi آغاز نمي شود "
                          "و هنوز هيچ مدرسه اي شناخته نشده است؛ كد مدرسه را نمي توان تعيين كرد.")
        .arg(databaseName);
}

// The school row: code and name for the header.
DetectedSchool readSchoolName(SchoolConnection &connection, const WorkingContext &context)
{
    if (context.schCode.isEmpty())
        throw Error(noSchoolCodeMessage(connection.databaseName()));
    const QString nameColumn
        = isNiroKind(context.madrese) ? QStringLiteral("Name") : QStringLiteral("SchoolName");
    const QStringList lines = {
        QStringLiteral(" select SchoolCode,"),
        QLatin1Char(' ') + nameColumn + QLatin1Char(' '),
        QStringLiteral(" from dbo.schools where SchoolCode = ?"),
    };
    auto query = connection.prepare(lines.join(QLatin1Char('\n')));
    query->bind(1, schoolCodeValue(context.schCode));
    DetectedSchool school;
    if (query->next()) {
        school.schoolName = query->text(nameColumn);
        school.schoolLabel
            = query->text(QStringLiteral("SchoolCode")) + QStringLiteral("  ") + school.schoolName;
    } else {
        school.schoolLabel = QStringLiteral("  ");
    }
    return school;
}

// The current year and period as the database holds them (no limit).
std::optional<YearPeriod> readCurrentYear(SchoolConnection &connection, const WorkingContext &context)
{
    auto query = connection.prepare(currentYearStatement(connection.dialect(), context.madrese));
    if (!query->next())
        return std::nullopt;
    return YearPeriod { static_cast<int>(query->int64(QStringLiteral("timeyear"))),
        static_cast<int>(query->int64(QStringLiteral("timedore"))) };
}

} // namespace

// The latest year and period among the status rows that open a year. The
// aggregate yields a single row by itself; on SQL Server the subquery keeps
// its top(1) as well, on SQLite it has none.
QString currentYearStatement(const Dialect &dialect, int madrese)
{
    const QString subquery
        = dialect.isSqlServer() ? QStringLiteral("SELECT top(1) ") : QStringLiteral("SELECT ");
    const QString statusLine = isRahnamaeeKind(madrese)
        ? QStringLiteral("  dbo.Statuse  s where s.State=1)")
        : QStringLiteral("  dbo.Status  s where s.StartYear=1)");
    const QStringList lines = {
        QStringLiteral(" select timeyear,timedore from  dbo.times where (timeyear*10+timedore) in ( ")
            + subquery + QStringLiteral("max(timeyear*10+timedore) as tyd "),
        QStringLiteral("  FROM   "),
        statusLine,
    };
    return lines.join(QLatin1Char('\n'));
}

DetectedSchool detectContext(SchoolConnection &connection, WorkingContext &context,
    const std::function<void(const DetectedSchool &)> &schoolRead)
{
    detectKindAndCode(connection.databaseName(), context);
    if (isCompanionDatabase(connection.databaseName())) {
        DetectedSchool school;
        school.companion = true;
        return school;
    }
    DetectedSchool school = readSchoolName(connection, context);
    if (schoolRead)
        schoolRead(school);
    school.current = readCurrentYear(connection, context);
    const YearPeriod found = school.current.value_or(YearPeriod {});
    // The year is shown in a field that holds 0 to 200, and the shown value
    // is the one the program works with: a larger year read from the
    // database becomes 200, a negative one 0.
    const int year = std::clamp(found.year, lowestYear, highestYear);
    if (school.current)
        school.current->year = year;
    context.timeyear = year;
    context.timedore = found.period;
    context.timeyear2 = year - 1;
    context.timedore2 = found.period;
    return school;
}

} // namespace sabt
