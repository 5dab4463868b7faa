#pragma once

#include "SchoolConnection.h"
#include "schooldb/Dialect.h"
#include "schooldb/WorkingContext.h"

#include <QString>
#include <optional>

namespace sabt {

struct YearPeriod {
    int year = 0;
    int period = 0;
};

// What a connection tells about its school, besides the kind and code that
// detectKindAndCode() stores in the working context.
struct DetectedSchool {
    bool companion = false; // nothing more was read
    QString schoolLabel; // "CODE  NAME" for the header; "  " when no row
    QString schoolName; // the name alone
    // Empty when the year query found no row. detectContext() gives the year
    // as the program works with it: within 0 to 200.
    std::optional<YearPeriod> current;
};

// The school name and the current year and period of an open school database,
// for the kind and code in context (which detectKindAndCode() has set from the
// database name). Throws sabt::Error with the database's message when a table
// is missing, and a Persian error when no school code is known yet.
DetectedSchool readSchool(SchoolConnection &connection, const WorkingContext &context);

// The two steps of readSchool(), for a caller that shows the school before
// the year is read: the school row (label and name, no year) ...
DetectedSchool readSchoolName(SchoolConnection &connection, const WorkingContext &context);
// ... and the current year and period as the database holds them (no limit).
std::optional<YearPeriod> readCurrentYear(SchoolConnection &connection, const WorkingContext &context);

// The statement readCurrentYear() runs for a school kind, as the dialect
// spells it.
QString currentYearStatement(const Dialect &dialect, int madrese);

// Kind and code from the database name, then readSchool() unless the database
// is a companion; fills the year, period and the transfer's source year and
// period of the context as a connection does. Used by the command line and
// the main window alike.
DetectedSchool detectContext(SchoolConnection &connection, WorkingContext &context);

} // namespace sabt
