#pragma once

#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

namespace sabt {

class SchoolConnection;

// The change log's record of a change the registration tab makes
// ("student-save", "student-create", "enrolment-save", "enrolment-cancel"):
// its inputs are the student code and the current year and period.
ChangeRecord registrationChange(const SchoolConnection &connection, const QString &operation,
    const WorkingContext &context, const StudentCode &studentCode);

} // namespace sabt
