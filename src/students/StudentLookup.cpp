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
// text() would give, without reading the row again. The search starts after
// the column found last, since the names are mostly asked in the row's order.
class ColumnTexts {
public:
    ColumnTexts(const RowColumns &columns, qsizetype first)
        : m_columns(columns)
        , m_first(first)
        , m_next(first)
    { }

    QString operator()(const char *name) const
    {
        const QLatin1StringView wanted(name);
        const qsizetype count = m_columns.size() - m_first;
        for (qsizetype step = 0; step < count; ++step) {
            const qsizetype i = m_first + (m_next - m_first + step) % count;
            if (m_columns[i].first.compare(wanted, Qt::CaseInsensitive) == 0) {
                m_next = i + 1 < m_columns.size() ? i + 1 : m_first;
                return m_columns[i].second.toString();
            }
        }
        throw Error(QStringLiteral("Field '%1' not found").arg(wanted));
    }

private:
    const RowColumns &m_columns;
    qsizetype m_first;
    mutable qsizetype m_next;
};

} // namespace

namespace {

StudentLookup::Statements lookupStatements(const Dialect &dialect, bool niroKind)
{
    return {
        QStringLiteral("select s.StudentCode from dbo.Students s where s.StudentCode = ?"),
        QStringLiteral("select ") + studentSelectList(dialect, niroKind)
            + QStringLiteral(" from dbo.Students s where s.StudentCode = ?"),
        QStringLiteral(
            "select si.Address,  si.HomeTelephone as Telephone,  si.SeriID,  si.RadifID,  si.SerialID"
            " from dbo.StudentInfos si where si.StudentCode = ?"),
        QStringLiteral("SELECT  DISTINCT   h.Grade,  h.MajorCode from dbo.Histories h"
                       " where h.StudentCode = ? and h.Timeyear = ? and h.TimeDore = ?"),
    };
}

} // namespace

const StudentLookup::Statements &StudentLookup::statements(const Dialect &dialect, int kind)
{
    using Kind = Dialect::Kind;
    static const Statements built[2][2] = {
        { lookupStatements(Dialect(Kind::SqlServer), false),
            lookupStatements(Dialect(Kind::SqlServer), true) },
        { lookupStatements(Dialect(Kind::Sqlite), false), lookupStatements(Dialect(Kind::Sqlite), true) },
    };
    return built[dialect.isSqlServer() ? 0 : 1][isNiroKind(kind) ? 1 : 0];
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
    // In the order of the select list.
    r.firstName = text("FirstName");
    r.lastName = text("LastName");
    r.nationalCode = text("NationalCode");
    r.fatherName = text("FatherName");
    r.idno = text("idno");
    r.issuePlace = text("IssuePlace");
    const BirthDateParts born = birthDateParts(text("BirthDate"));
    r.ruz = born.ruz;
    r.mah = born.mah;
    r.sal = born.sal;
    r.nationality = codeFromText(text("Nationality"));
    r.religion = codeFromText(text("Religion"));
    r.birthPlace = text("BirthPlace");
    r.sex = codeFromText(text("Sex"));
    r.studentType = codeFromText(text("StudentType"));
    r.studentState = codeFromText(text("StudentState"));
    r.schoolCode = text("schoolcode");
    if (niroKind) {
        r.address = text("Address");
        r.telephone = text("Telephone");
        r.seriId = codeFromText(text("SeriID"));
        r.serialId = text("SerialID");
        r.radifId = text("RadifID");
        r.niroStudentCode = text("NiroStudentCode");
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
    record.address = text("Address");
    record.telephone = text("Telephone");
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
