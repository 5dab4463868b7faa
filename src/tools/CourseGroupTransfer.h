#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"

#include <QJsonObject>
#include <cstdint>

namespace sabt {

class SchoolConnection;
struct WorkingContext;

// Where a transfer takes course groups from and where it puts them.
struct CourseGroupPeriods {
    int fromYear = 0;
    int fromPeriod = 0;
    int toYear = 0;
    int toPeriod = 0;

    // The source is the context's timeyear2 and timedore2, the target its
    // current year and period.
    static CourseGroupPeriods of(const WorkingContext &context);
    // As the change log records them.
    QJsonObject inputs() const;
};

// Copies the course groups of the source year and period, every school's,
// into the target year and period, adding only the groups (school, year,
// period, course, group) the target lacks; a group the target has keeps its
// row as it is. Niro schools only (kinds 1 and 2): another kind is refused
// with an error, as are a year outside 0-200 and a period outside 1-6, before
// anything is sent. All or nothing, one transaction; with preview the same
// statements run and are rolled back. A copy left on the connection by an
// earlier transfer is dropped first. The record's one table, CourseGroups,
// counts the groups added as rows written.
ChangeRecord transferCourseGroups(SchoolConnection &connection, int kind, const CourseGroupPeriods &periods,
    ChangeGate &gate, bool preview = false);

// The groups a transfer's record says it added.
std::int64_t courseGroupsAdded(const ChangeRecord &record);

} // namespace sabt
