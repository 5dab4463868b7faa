#pragma once

#include "SchoolConnection.h"
#include "schooldb/Dialect.h"
#include "schooldb/WorkingContext.h"

#include <QString>
#include <functional>
#include <optional>

namespace sabt {

struct YearPeriod {
    int year = 0;
    int period = 0;
};

// What a connection tells about its school, besides the kind and code that
// go into the working context.
struct DetectedSchool {
    bool companion = false; // nothing more was read
    QString schoolLabel; // "CODE  NAME" for the header; "  " when no row
    QString schoolName; // the name alone
    // Empty when the year query found no row. detectContext() gives the year
    // as the program works with it: within 0 to 200.
    std::optional<YearPeriod> current;
};

// The statement that reads the current year and period for a school kind, as
// the dialect spells it.
QString currentYearStatement(const Dialect &dialect, int madrese);

// What connecting finds out about an open school database, for the command
// line and the main window alike: the kind and code from the database name
// into the context; unless the database is a companion, the school row and
// then the current year and period, which go into the context with the
// transfer's source year and period. schoolRead, when given, gets the school
// row before the year is read, so that a window shows the school even when
// the year cannot be read. Throws sabt::Error with the database's message
// when a table is missing, and a Persian error when no school code is known
// yet; the kind and code found in the name stay in the context then.
DetectedSchool detectContext(SchoolConnection &connection, WorkingContext &context,
    const std::function<void(const DetectedSchool &)> &schoolRead = {});

} // namespace sabt
