#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"
#include "db/Error.h"
#include "schooldb/CodeLists.h"
#include "schooldb/InputText.h"
#include "schooldb/StudentCode.h"
#include "students/StudentLookup.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sabt::cli {

namespace {

QString codeText(const codes::CodeList &list, const std::optional<int> &code)
{
    if (!code)
        return QStringLiteral("-");
    const int index = codes::indexOfCode(list, *code);
    return index < 0 ? QString::number(*code)
                     : QStringLiteral("%1 (%2)").arg(QString::number(*code), list[index].text);
}

QJsonObject asJson(const StudentView &view)
{
    QJsonObject object;
    for (const auto &[name, value] : view.columns)
        object.insert(name, QJsonValue::fromVariant(value));
    object.insert(QStringLiteral("sal"), view.record.sal);
    object.insert(QStringLiteral("mah"), view.record.mah);
    object.insert(QStringLiteral("ruz"), view.record.ruz);
    object.insert(QStringLiteral("Grade"),
        view.enrolment && view.enrolment->grade ? QJsonValue(*view.enrolment->grade) : QJsonValue());
    QJsonValue major;
    if (view.enrolment) {
        const auto number = codeValue(view.enrolment->majorCode);
        major = number ? QJsonValue(qint64(*number)) : QJsonValue(view.enrolment->majorCode);
    }
    object.insert(QStringLiteral("MajorCode"), major);
    return object;
}

void printText(const StudentView &view, const WorkingContext &context)
{
    const StudentRecord &r = view.record;
    const auto line = [](const char *name, const QString &value) {
        printOut(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), value));
    };
    line("FirstName", r.firstName);
    line("LastName", r.lastName);
    line("FatherName", r.fatherName);
    line("NationalCode", r.nationalCode);
    line("IDno", r.idno);
    line("BirthPlace", r.birthPlace);
    line("IssuePlace", r.issuePlace);
    line("BirthDate", QStringLiteral("%1/%2/%3").arg(r.sal, r.mah, r.ruz));
    line("SchoolCode", r.schoolCode);
    line("Sex", codeText(codes::sex(), r.sex));
    line("Nationality", codeText(codes::nationality(), r.nationality));
    line("Religion", codeText(codes::religion(), r.religion));
    if (isNiroKind(context.madrese))
        line("NiroStudentCode", r.niroStudentCode);
    line("StudentType", codeText(codes::studentTypes(context.madrese), r.studentType));
    line("StudentState", codeText(codes::studentStates(context.madrese), r.studentState));
    line("Telephone", r.telephone);
    line("Address", r.address);
    line("SeriID", codeText(codes::seri(), r.seriId));
    line("SerialID", r.serialId);
    line("RadifID", r.radifId);
    if (!isNiroKind(context.madrese))
        return;
    line("Enrolment",
        QStringLiteral("%1-%2").arg(QString::number(context.timeyear), QString::number(context.timedore)));
    line("Grade", view.enrolment ? codeText(codes::grade(), view.enrolment->grade) : QStringLiteral("-"));
    line("MajorCode", view.enrolment ? view.enrolment->majorCode : QStringLiteral("-"));
    line("MajorName", view.enrolment ? view.majorName : QStringLiteral("-"));
}

} // namespace

// sabt student show DB CODE [--json]
int studentShowCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const bool json = reader.flag(QStringLiteral("--json"));
    const QString typed = reader.positional(QStringLiteral("CODE"));
    reader.finish();
    const StudentCode code = StudentCode::fromText(typed);

    auto connection = openSchoolDatabase(*database.settings, FileAccess::ReadOnly);
    refuseCompanion(*connection);
    WorkingContext context;
    detectContext(*connection, context);
    const auto view = StudentLookup(*connection, context).find(code);
    if (!view)
        throw Error(QStringLiteral("دانش آموزي با كد %1 وجود ندارد.").arg(code.text()));
    if (json)
        printOut(QString::fromUtf8(QJsonDocument(asJson(*view)).toJson(QJsonDocument::Compact)));
    else
        printText(*view, context);
    return 0;
}

} // namespace sabt::cli
