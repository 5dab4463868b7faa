#include "StudentLookup.h"

#include "BirthDate.h"
#include "Enrolment.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <QStringList>

namespace sabt {

namespace {

QString studentSelectList(const Dialect &d, bool niroKind)
{
    QStringList items = {
        QStringLiteral("s.StudentCode"),
        d.toText(QStringLiteral("s.FirstName"), 100) + QStringLiteral(" as FirstName"),
        d.toText(QStringLiteral("s.LastName"), 100) + QStringLiteral(" as LastName"),
        QStringLiteral("s.NationalCode"),
        d.toText(QStringLiteral("s.FatherName"), 100) + QStringLiteral(" as FatherName"),
        QStringLiteral("s.IDno"),
        d.toText(QStringLiteral("s.IssuePlace"), 100) + QStringLiteral(" as IssuePlace"),
        QStringLiteral("s.BirthDate"),
        QStringLiteral("s.Nationality"),
        QStringLiteral("s.Religion"),
        d.toText(QStringLiteral("s.BirthPlace"), 100) + QStringLiteral(" as BirthPlace"),
        QStringLiteral("s.Sex"),
        QStringLiteral("s.FamilyState"),
        QStringLiteral("s.StudentType"),
        QStringLiteral("s.StudentState"),
        QStringLiteral("s.SchoolCode"),
        QStringLiteral("s.EntranceTimeYear"),
    };
    if (niroKind) {
        items << d.toText(QStringLiteral("s.Address"), 300) + QStringLiteral(" as Address")
              << QStringLiteral("s.Telephone") << QStringLiteral("s.IsTransfered")
              << QStringLiteral("s.EditDate") << QStringLiteral("s.GraduateConfirmed")
              << QStringLiteral("s.JaheshiRahnamaee") << QStringLiteral("s.PostCode")
              << QStringLiteral("s.SeriID") << QStringLiteral("s.SerialID") << QStringLiteral("s.RadifID")
              << QStringLiteral("s.NiroStudentCode");
    } else {
        items << QStringLiteral("s.SabtPlaceCode") << QStringLiteral("s.LastTimeYear")
              << QStringLiteral("s.LastTimeDore") << QStringLiteral("s.LastGrade")
              << QStringLiteral("s.LastClassRoomCode");
    }
    return items.join(QStringLiteral(", "));
}

void readColumns(const db::Statement &q, RowColumns &columns)
{
    for (int i = 0; i < q.columnCount(); ++i)
        columns.append({ q.columnName(i), q.value(i) });
}

// The columns of one row, read once, as text by name: what the statement's
// text() would give, without reading the row again.
class ColumnTexts {
public:
    ColumnTexts(const RowColumns &columns, qsizetype first)
        : m_columns(columns)
        , m_first(first)
    { }

    QString operator()(const char *name) const
    {
        const QLatin1StringView wanted(name);
        for (qsizetype i = m_first; i < m_columns.size(); ++i) {
            if (m_columns[i].first.compare(wanted, Qt::CaseInsensitive) == 0)
                return m_columns[i].second.toString();
        }
        throw Error(QStringLiteral("Field '%1' not found").arg(wanted));
    }

private:
    const RowColumns &m_columns;
    qsizetype m_first;
};

} // namespace

StudentLookup::Statements StudentLookup::statements(const Dialect &dialect, int kind)
{
    return {
        QStringLiteral("select s.StudentCode from dbo.Students s where s.StudentCode = ?"),
        QStringLiteral("select ") + studentSelectList(dialect, isNiroKind(kind))
            + QStringLiteral(" from dbo.Students s where s.StudentCode = ?"),
        QStringLiteral(
            "select si.Address,  si.HomeTelephone as Telephone,  si.SeriID,  si.RadifID,  si.SerialID"
            " from dbo.StudentInfos si where si.StudentCode = ?"),
        QStringLiteral("SELECT  DISTINCT   h.Grade,  h.MajorCode from dbo.Histories h"
                       " where h.StudentCode = ? and h.Timeyear = ? and h.TimeDore = ?"),
    };
}

StudentLookup::StudentLookup(SchoolConnection &connection, const WorkingContext &context)
    : m_connection(connection)
    , m_context(context)
    , m_statements(statements(connection.dialect(), context.madrese))
{ }

bool StudentLookup::exists(const StudentCode &code)
{
    auto q = m_connection.prepare(m_statements.exists);
    q->bindAll(code.value());
    return q->next();
}

StudentRecord StudentLookup::student(const StudentCode &code, RowColumns &columns)
{
    const bool niroKind = isNiroKind(m_context.madrese);
    auto q = m_connection.prepare(m_statements.student);
    q->bindAll(code.value());
    StudentRecord r;
    if (!q->next())
        return r;
    const qsizetype first = columns.size();
    readColumns(*q, columns);
    const ColumnTexts text(columns, first);
    r.firstName = text("FirstName");
    r.lastName = text("LastName");
    r.fatherName = text("FatherName");
    r.nationalCode = text("NationalCode");
    r.idno = text("idno");
    r.birthPlace = text("BirthPlace");
    r.issuePlace = text("IssuePlace");
    const BirthDateParts born = birthDateParts(text("BirthDate"));
    r.ruz = born.ruz;
    r.mah = born.mah;
    r.sal = born.sal;
    r.schoolCode = text("schoolcode");
    r.sex = codeFromText(text("Sex"));
    r.nationality = codeFromText(text("Nationality"));
    r.religion = codeFromText(text("Religion"));
    r.studentState = codeFromText(text("StudentState"));
    r.studentType = codeFromText(text("StudentType"));
    if (niroKind) {
        r.niroStudentCode = text("NiroStudentCode");
        r.telephone = text("Telephone");
        r.address = text("Address");
        r.seriId = codeFromText(text("SeriID"));
        r.serialId = text("SerialID");
        r.radifId = text("RadifID");
    }
    return r;
}

void StudentLookup::readStudentInfos(const StudentCode &code, StudentRecord &record, RowColumns &columns)
{
    auto q = m_connection.prepare(m_statements.studentInfos);
    q->bindAll(code.value());
    const qsizetype first = columns.size();
    if (q->next()) {
        readColumns(*q, columns);
    } else {
        for (const char *name : { "Address", "Telephone", "SeriID", "RadifID", "SerialID" })
            columns.append({ QString::fromLatin1(name), QVariant() });
    }
    const ColumnTexts text(columns, first);
    record.telephone = text("Telephone");
    record.address = text("Address");
    record.seriId = codeFromText(text("SeriID"));
    record.serialId = text("SerialID");
    record.radifId = text("RadifID");
}

std::optional<EnrolmentRow> StudentLookup::enrolment(const StudentCode &code)
{
    auto q = m_connection.prepare(m_statements.enrolment);
    q->bindAll(code.value(), QString::number(m_context.timeyear), QString::number(m_context.timedore));
    if (!q->next())
        return std::nullopt;
    return EnrolmentRow { codeFromText(q->text(QStringLiteral("Grade"))),
        q->text(QStringLiteral("majorcode")) };
}

std::optional<StudentView> StudentLookup::find(const StudentCode &code)
{
    if (!exists(code))
        return std::nullopt;
    // The row, its enrolment and its major as of one moment, with one read
    // lock on SQLite.
    const db::ReadSnapshot snapshot(m_connection.db());
    StudentView view;
    view.record = student(code, view.columns);
    if (isNiroKind(m_context.madrese)) {
        view.enrolment = enrolment(code);
        if (view.enrolment)
            view.majorName = majorName(m_connection, view.enrolment->majorCode);
    } else {
        readStudentInfos(code, view.record, view.columns);
    }
    return view;
}

} // namespace sabt
