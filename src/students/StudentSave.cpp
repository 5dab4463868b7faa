#include "StudentSave.h"

#include "BirthDate.h"
#include "changelog/RowImage.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/InputText.h"

#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace sabt {

namespace {

QStringList initialValues(int kind)
{
    QStringList values = { QStringLiteral("FamilyState = 0") };
    if (isNiroKind(kind)) {
        values << QStringLiteral("IsTransfered = 1") << QStringLiteral("EditDate = 0")
               << QStringLiteral("GraduateConfirmed = 0") << QStringLiteral("JaheshiRahnamaee = 0")
               << QStringLiteral("PostCode = 0");
    } else if (isRahnamaeeKind(kind)) {
        values << QStringLiteral("SabtPlaceCode=0") << QStringLiteral("LastTimeDore=1")
               << QStringLiteral("LastMajorCode=0") << QStringLiteral("LastGrade=0")
               << QStringLiteral("LastClassRoomCode=0");
    } else if (isTosifiKind(kind)) {
        values << QStringLiteral("SabtPlaceCode=0") << QStringLiteral("LastTimeDore=1")
               << QStringLiteral("LastGrade=0") << QStringLiteral("LastClassRoomCode=0");
    }
    return values;
}

// The SET list of an update and the values its "?" take, built together so
// that they cannot drift apart.
class Assignments {
public:
    using Value = std::variant<QString, std::int64_t>;

    Assignments &set(const char *column, Value value)
    {
        m_list << QString::fromLatin1(column) + QStringLiteral(" = ?");
        m_values.push_back(std::move(value));
        return *this;
    }
    // Assignments of fixed values, as they stand ("FamilyState = 0").
    void fixed(const QStringList &assignments) { m_list << assignments; }

    QString list() const { return m_list.join(QStringLiteral(", ")); }
    // Binds the values from index 1; returns the index after the last.
    int bind(db::Statement &statement) const
    {
        int index = 1;
        for (const Value &value : m_values) {
            std::visit([&statement, index](const auto &v) { statement.bind(index, v); }, value);
            ++index;
        }
        return index;
    }

private:
    QStringList m_list;
    std::vector<Value> m_values;
};

QString code(const std::optional<int> &chosen)
{
    return QString::number(*chosen);
}

// The text written to a number column, read as SQL Server converts text to a
// number: blanks around it ignored, no text at all read as 0. Anything else
// than digits SQL Server refuses; it is refused here before anything is
// written, so that SQLite, which would store the text, keeps the same data.
QString numberText(const QString &text, const QString &box)
{
    const QString trimmed = toAsciiDigits(text).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("0");
    if (!codeValue(trimmed))
        throw Error(QStringLiteral("مقدار \u00AB%1\u00BB در \u00AB%2\u00BB عدد نيست. تغييرات ثبت نشد.")
                        .arg(text, box));
    return trimmed;
}

} // namespace

bool isComplete(const StudentRecord &r)
{
    return isFilled(r.firstName) && isFilled(r.lastName) && isFilled(r.nationalCode) && r.nationality
        && isFilled(r.idno) && isFilled(r.fatherName) && isFilled(r.birthPlace) && isFilled(r.issuePlace)
        && r.religion && isFilled(r.sal) && isFilled(r.mah) && isFilled(r.ruz) && r.sex && isFilled(r.address)
        && isFilled(r.telephone) && isFilled(r.serialId) && isFilled(r.radifId) && r.seriId && r.studentState
        && r.studentType && isFilled(r.schoolCode);
}

SaveOutcome saveStudent(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, const StudentRecord &r, bool registration, ChangeGate &gate,
    ChangeRecord *change, StudentVersion *version)
{
    if (!isComplete(r))
        return SaveOutcome::NothingDone;
    const std::int64_t codeNumber = studentCode.value();
    const std::int64_t birthDate = birthDateValue({ r.sal, r.mah, r.ruz });
    const QString schoolCode = numberText(r.schoolCode, QStringLiteral("کد مدرسه"));
    const bool niroKind = isNiroKind(context.madrese);
    const QString niroCode
        = niroKind ? numberText(r.niroStudentCode, QStringLiteral("كد قبلي Niro")) : QString();
    const QString year = QString::number(context.timeyear);

    Assignments sets;
    sets.set("FirstName", r.firstName)
        .set("LastName", r.lastName)
        .set("NationalCode", toAsciiDigits(r.nationalCode))
        .set("FatherName", r.fatherName)
        .set("IDno", toAsciiDigits(r.idno))
        .set("IssuePlace", r.issuePlace)
        .set("BirthDate", birthDate)
        .set("Nationality", code(r.nationality))
        .set("Religion", code(r.religion))
        .set("BirthPlace", r.birthPlace)
        .set("Sex", code(r.sex))
        .set("StudentType", code(r.studentType))
        .set("StudentState", code(r.studentState))
        .set("SchoolCode", schoolCode);
    if (registration)
        sets.fixed(initialValues(context.madrese));
    sets.set("EntranceTimeYear", year);
    if (niroKind) {
        sets.set("Address", r.address)
            .set("Telephone", toAsciiDigits(r.telephone))
            .set("SeriID", code(r.seriId))
            .set("SerialID", toAsciiDigits(r.serialId))
            .set("RadifID", toAsciiDigits(r.radifId))
            .set("NiroStudentCode", niroCode);
    } else {
        sets.set("LastTimeYear", year);
    }
    sets.fixed({ QStringLiteral("HashCode = 0") });

    db::Transaction transaction(connection.db());
    const std::vector<QVariant> key { QVariant::fromValue<qint64>(codeNumber) };
    const QStringList keyColumns { QStringLiteral("StudentCode") };
    // Both rows are read under the lock first, so that nothing writes them
    // between the check and the save.
    RowImage student(connection.db(), connection.dialect(), QStringLiteral("dbo.Students"),
        QStringLiteral("Students"), keyColumns);
    student.before(key);
    std::optional<RowImage> info;
    if (!niroKind) {
        info.emplace(connection.db(), connection.dialect(), QStringLiteral("dbo.StudentInfos"),
            QStringLiteral("StudentInfos"), keyColumns);
        info->before(key);
    }
    if (version
        && StudentVersion::read(connection, version->context, studentCode).personal != version->personal)
        throw StaleStudent::changed(studentCode);

    auto students = connection.prepare(
        QStringLiteral("update dbo.Students set ") + sets.list() + QStringLiteral(" where StudentCode = ?"));
    students->bind(sets.bind(*students), codeNumber);
    std::vector<TableChange> written { { QStringLiteral("Students"), 0, 0, students->exec() } };
    if (written.front().written == 0)
        throw Error(QStringLiteral(
            "دانش آموزي با كد %1 ثبت نشده است؛ ابتدا رديف جديد را ايجاد كنيد. تغييرات ثبت نشد.")
                        .arg(studentCode.text()));
    students.reset();
    student.after();
    std::vector<TableRows> rows = student.take();

    if (info) {
        auto infos
            = connection.prepare(QStringLiteral("update dbo.StudentInfos set Address = ?, HomeTelephone = ?, "
                                                "SeriID = ?, SerialID = ?, RadifID = ?"
                                                " where StudentCode = ?"));
        infos->bindAll(r.address, toAsciiDigits(r.telephone), code(r.seriId), toAsciiDigits(r.serialId),
            toAsciiDigits(r.radifId), codeNumber);
        written.push_back({ QStringLiteral("StudentInfos"), 0, 0, infos->exec() });
        infos.reset();
        info->after();
        for (TableRows &block : info->take())
            rows.push_back(std::move(block));
    }
    const QByteArray saved
        = version ? StudentVersion::read(connection, version->context, studentCode).personal : QByteArray();
    gate.commit(transaction, rows);
    if (change) {
        change->tables.insert(change->tables.end(), written.begin(), written.end());
        for (TableRows &block : rows)
            addRows(change->before, std::move(block));
    }
    if (version)
        version->personal = saved;
    return SaveOutcome::Saved;
}

void createStudentRow(SchoolConnection &connection, const StudentCode &studentCode, ChangeGate &gate,
    ChangeRecord *change, StudentVersion *version)
{
    db::Transaction transaction(connection.db());
    RowImage student(connection.db(), connection.dialect(), QStringLiteral("dbo.Students"),
        QStringLiteral("Students"), { QStringLiteral("StudentCode") });
    if (!student.before({ QVariant::fromValue<qint64>(studentCode.value()) }).empty())
        throw StaleStudent::rowExists(studentCode);
    auto insert = connection.prepare(QStringLiteral("insert into Students (StudentCode) values (?)"));
    insert->bindAll(studentCode.value());
    const std::int64_t written = insert->exec();
    insert.reset();
    student.after();
    std::vector<TableRows> rows = student.take();
    const QByteArray created
        = version ? StudentVersion::read(connection, version->context, studentCode).personal : QByteArray();
    gate.commit(transaction, rows);
    if (change) {
        change->tables.push_back({ QStringLiteral("Students"), 0, 0, written });
        for (TableRows &block : rows)
            addRows(change->before, std::move(block));
    }
    if (version)
        version->personal = created;
}

} // namespace sabt
