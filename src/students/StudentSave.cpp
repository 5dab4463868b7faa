#include "StudentSave.h"

#include "BirthDate.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/InputText.h"

#include <QStringList>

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
    const StudentCode &studentCode, const StudentRecord &r, bool registration)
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

    QStringList sets = { QStringLiteral("FirstName = ?"), QStringLiteral("LastName = ?"),
        QStringLiteral("NationalCode = ?"), QStringLiteral("FatherName = ?"), QStringLiteral("IDno = ?"),
        QStringLiteral("IssuePlace = ?"), QStringLiteral("BirthDate = ?"), QStringLiteral("Nationality = ?"),
        QStringLiteral("Religion = ?"), QStringLiteral("BirthPlace = ?"), QStringLiteral("Sex = ?"),
        QStringLiteral("StudentType = ?"), QStringLiteral("StudentState = ?"),
        QStringLiteral("SchoolCode = ?") };
    if (registration)
        sets << initialValues(context.madrese);
    sets << QStringLiteral("EntranceTimeYear = ?");
    if (niroKind) {
        sets << QStringLiteral("Address = ?") << QStringLiteral("Telephone = ?")
             << QStringLiteral("SeriID = ?") << QStringLiteral("SerialID = ?")
             << QStringLiteral("RadifID = ?") << QStringLiteral("NiroStudentCode = ?");
    } else {
        sets << QStringLiteral("LastTimeYear = ?");
    }
    sets << QStringLiteral("HashCode = 0");

    db::Transaction transaction(connection.db());
    auto students = connection.prepare(QStringLiteral("update dbo.Students set ")
        + sets.join(QStringLiteral(", ")) + QStringLiteral(" where StudentCode = ?"));
    students->bindAll(r.firstName, r.lastName, toAsciiDigits(r.nationalCode), r.fatherName,
        toAsciiDigits(r.idno), r.issuePlace, birthDate, code(r.nationality), code(r.religion), r.birthPlace,
        code(r.sex), code(r.studentType), code(r.studentState), schoolCode);
    int next = 15;
    students->bind(next++, year);
    if (niroKind) {
        students->bind(next++, r.address);
        students->bind(next++, toAsciiDigits(r.telephone));
        students->bind(next++, code(r.seriId));
        students->bind(next++, toAsciiDigits(r.serialId));
        students->bind(next++, toAsciiDigits(r.radifId));
        students->bind(next++, niroCode);
    } else {
        students->bind(next++, year);
    }
    students->bind(next, codeNumber);
    if (students->exec() == 0)
        throw Error(QStringLiteral(
            "دانش آموزي با كد %1 ثبت نشده است؛ ابتدا رديف جديد را ايجاد كنيد. تغييرات ثبت نشد.")
                        .arg(studentCode.text()));
    students.reset();

    if (!niroKind) {
        auto infos
            = connection.prepare(QStringLiteral("update dbo.StudentInfos set Address = ?, HomeTelephone = ?, "
                                                "SeriID = ?, SerialID = ?, RadifID = ?"
                                                " where StudentCode = ?"));
        infos->bindAll(r.address, toAsciiDigits(r.telephone), code(r.seriId), toAsciiDigits(r.serialId),
            toAsciiDigits(r.radifId), codeNumber);
        infos->exec();
    }
    transaction.commit();
    return SaveOutcome::Saved;
}

void createStudentRow(SchoolConnection &connection, const StudentCode &studentCode)
{
    auto insert = connection.prepare(QStringLiteral("insert into Students (StudentCode) values (?)"));
    insert->bindAll(studentCode.value());
    insert->exec();
}

} // namespace sabt
