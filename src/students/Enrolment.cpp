#include "Enrolment.h"

#include "changelog/RowImage.h"
#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/InputText.h"

namespace sabt {

namespace {

QString requireMajorCode(const QString &text)
{
    if (!codeValue(text))
        throw Error(QStringLiteral("كد رشته \u00AB%1\u00BB معتبر نيست: كد فقط بايد از ارقام تشكيل شده باشد.")
                        .arg(text));
    return toAsciiDigits(text);
}

// Throws StaleStudent when the enrolment is no longer as version holds it.
void requireAsRead(SchoolConnection &connection, const StudentCode &code, const StudentVersion *version)
{
    if (version && StudentVersion::read(connection, version->context, code).enrolment != version->enrolment)
        throw StaleStudent::changed(code);
}

// The enrolment as the change left it, read in its transaction; empty
// without a version to keep it in.
QByteArray enrolmentNow(SchoolConnection &connection, const StudentCode &code, const StudentVersion *version)
{
    return version ? StudentVersion::read(connection, version->context, code).enrolment : QByteArray();
}

} // namespace

bool isComplete(const EnrolmentInput &input)
{
    return input.grade && isFilled(input.majorCode) && input.studentState && input.studentType
        && isFilled(input.schoolCode);
}

EnrolmentOutcome saveEnrolment(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, const EnrolmentInput &input, ChangeGate &gate, ChangeRecord *change,
    StudentVersion *version)
{
    if (!isComplete(input))
        return EnrolmentOutcome::NothingDone;

    const std::int64_t code = studentCode.value();
    const QString major = requireMajorCode(input.majorCode);
    const QString year = QString::number(context.timeyear);
    const QString period = QString::number(context.timedore);
    const QString grade = QString::number(*input.grade);
    const QString state = QString::number(*input.studentState);
    const QString type = QString::number(*input.studentType);

    db::Transaction transaction(connection.db());
    RowImage image(connection.db(), connection.dialect(), QStringLiteral("dbo.Histories"),
        QStringLiteral("Histories"),
        { QStringLiteral("StudentCode"), QStringLiteral("Timeyear"), QStringLiteral("TimeDore") });
    image.before({ QVariant::fromValue<qint64>(code), year, period });
    requireAsRead(connection, studentCode, version);
    auto exists
        = connection.prepare(QStringLiteral("SELECT DISTINCT * from dbo.Histories h where h.StudentCode = ? "
                                            "and h.Timeyear = ? and h.TimeDore = ?"));
    exists->bindAll(code, year, period);
    const bool found = exists->next();
    exists.reset();

    std::int64_t written = 0;
    if (found) {
        auto update = connection.prepare(QStringLiteral(
            "update dbo.Histories set Timeyear = ?, TimeDore = ?, MajorCode = ?, Grade = ?, StudentState = ?,"
            " SchoolCode = ?, PeriodEndState = 0, Type = 1, StudentType = ?"
            " where StudentCode = ? and Timeyear = ? and TimeDore = ?"));
        update->bindAll(year, period, major, grade, state, context.schCode, type, code, year, period);
        written = update->exec();
    } else {
        auto insert = connection.prepare(QStringLiteral(
            "insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade, StudentState,"
            " SchoolCode, PeriodEndState, Type, StudentType)"
            " select ?, ?, ?, ?, ?, ?, ?, 0, 0, ?"
            " where not exists (select * from dbo.Histories h"
            " where h.StudentCode = ? and h.Timeyear = ? and h.TimeDore = ?)"));
        insert->bindAll(code, year, period, major, grade, state, context.schCode, type, code, year, period);
        written = insert->exec();
    }

    auto close = connection.prepare(QStringLiteral(
        "update dbo.Histories set Type = 1 where StudentCode = ? and Timeyear = ? and TimeDore = ?"));
    close->bindAll(code, year, period);
    close->exec();
    close.reset();
    image.after();
    const std::vector<TableRows> rows = image.take();
    const QByteArray saved = enrolmentNow(connection, studentCode, version);
    gate.commit(transaction, rows);
    if (change) {
        change->tables.push_back({ QStringLiteral("Histories"), 0, 0, written });
        for (const TableRows &block : rows)
            addRows(change->before, block);
    }
    if (version)
        version->enrolment = saved;
    return EnrolmentOutcome::Saved;
}

void cancelEnrolment(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, ChangeGate &gate, ChangeRecord *change, StudentVersion *version)
{
    const std::int64_t code = studentCode.value();
    const QString year = QString::number(context.timeyear);
    const QString period = QString::number(context.timedore);
    // The rows read, held to the end of the transaction, and deleted in it, so
    // that the journal keeps exactly the rows that went.
    db::Transaction transaction(connection.db());
    auto before
        = connection.prepare(QStringLiteral("select * from dbo.Histories") + connection.dialect().lockedRead()
            + QStringLiteral(" where StudentCode = ? and Timeyear = ? and TimeDore = ?"));
    before->bindAll(code, year, period);
    TableRows rows = readRowsBefore(QStringLiteral("Histories"), *before);
    before.reset();
    requireAsRead(connection, studentCode, version);
    auto remove = connection.prepare(
        QStringLiteral("delete from dbo.Histories where StudentCode = ? and Timeyear = ? and TimeDore = ?"));
    remove->bindAll(code, year, period);
    const std::int64_t deleted = remove->exec();
    remove.reset();
    if (deleted != std::int64_t(rows.rows.size()))
        throw Error(QStringLiteral("ثبت نام دانش آموز در ميان حذف تغيير كرد؛ چيزي حذف نشد."));
    const QByteArray left = enrolmentNow(connection, studentCode, version);
    gate.commit(transaction, { rows });
    if (change) {
        change->tables.push_back({ QStringLiteral("Histories"), deleted, 0, 0 });
        change->before.push_back(std::move(rows));
    }
    if (version)
        version->enrolment = left;
}

QString majorNameStatement(const Dialect &dialect)
{
    return QStringLiteral("SELECT  DISTINCT   ") + dialect.toText(QStringLiteral(" m.Name"), 100)
        + QStringLiteral(" as  majorname from dbo.Majors m where m.MajorCode = ?");
}

QString majorName(SchoolConnection &connection, const QString &majorCode)
{
    if (!codeValue(majorCode))
        return QString();
    auto q = connection.prepare(majorNameStatement(connection.dialect()));
    q->bindAll(toAsciiDigits(majorCode));
    return q->next() ? q->text(QStringLiteral("majorname")) : QString();
}

} // namespace sabt
