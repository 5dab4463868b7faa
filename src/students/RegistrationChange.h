#pragma once

#include <QJsonObject>

#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

namespace sabt {

// The inputs the change log records for a change the registration tab makes
// ("student-save", "student-create", "enrolment-save", "enrolment-cancel"):
// the student code and the current year and period.
QJsonObject registrationInputs(const WorkingContext &context, const StudentCode &studentCode);

} // namespace sabt
