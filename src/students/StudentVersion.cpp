/*
 * Digests what a student lookup found and words the refusals of a save; read() passes a fresh
 * lookup through of(), so versions taken at different times are built by the same steps and can be
 * compared.
 */
#include "StudentVersion.h"

#include "changelog/RowDigest.h"

#include <QStringList>
#include <vector>

namespace sabt {

StudentVersion StudentVersion::of(const std::optional<StudentView> &view, const WorkingContext &context)
{
    StudentVersion version;
    version.context = context;
    if (!view)
        return version;
    QStringList names;
    std::vector<QVariant> values;
    // The two lists grow in step, so entry i of names and of values belongs to the same column.
    for (const auto &[name, value] : view->columns) {
        names << name;
        values.push_back(value);
    }
    version.personal = rowDigest(names, values);
    if (view->enrolment) {
        const EnrolmentRow &row = *view->enrolment;
        // Only the grade and the major code count as the enrolment's data. A missing grade goes in
        // as a null value instead of being left out, which keeps two values for the two names.
        version.enrolment = rowDigest({ QStringLiteral("Grade"), QStringLiteral("MajorCode") },
            { row.grade ? QVariant(*row.grade) : QVariant(), row.majorCode });
    }
    return version;
}

StudentVersion StudentVersion::read(
    SchoolConnection &connection, const WorkingContext &context, const StudentCode &code)
{
    return of(StudentLookup(connection, context).find(code), context);
}

StaleStudent StaleStudent::changed(const StudentCode &code)
{
    return StaleStudent(QStringLiteral("اطلاعات دانش آموز با كد %1 پس از خوانده شدن تغيير كرده است (در "
                                       "پنجره يا رايانه‌اي ديگر، يا با برگرداندن يك تغيير). تغييرات "
                                       "ثبت "
                                       "نشد.")
                            .arg(code.text()));
}

StaleStudent StaleStudent::rowExists(const StudentCode &code)
{
    return StaleStudent(
        QStringLiteral("دانش آموزي با كد %1 اكنون ثبت شده است؛ رديف جديد ايجاد نشد.").arg(code.text()));
}

} // namespace sabt
