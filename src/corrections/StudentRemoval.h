#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

namespace sabt {

class SchoolConnection;

// What the complete removal takes for a Niro school (kinds 1 and 2): the
// secondary periods, the pre-university periods, the personal data.
struct RemovalChoice {
    bool secondary = false; // fmr
    bool preUniversity = false; // fpr
    bool personal = false; // eachstu
};

// The record a complete removal starts from, its operation and inputs: what
// the log gets when the removal fails.
ChangeRecord studentRemovalRecord(int kind, StudentCode code, RemovalChoice choice);

// The complete removal of a student. Kinds 1 and 2 remove what the choice
// names: the chosen periods' rows from the six period tables (keys read from
// dbo.Histories first, bound, never spliced), the matching course rows from
// TatbighCourse and ExemptCourse, and the personal data from StudentInfo and
// Students; an empty key list skips the period rows and goes on. Every other
// kind removes the code's rows from every table with a studentcode column.
// All or nothing, one transaction, committed through the gate. A table the
// removal names that the
// database lacks is an error, and nothing changes. With preview the same
// statements run and are rolled back.
ChangeRecord removeStudent(SchoolConnection &connection, int kind, StudentCode code, RemovalChoice choice,
    ChangeGate &gate, bool preview = false);

// The record a period removal starts from, its operation and inputs.
ChangeRecord periodRemovalRecord(StudentCode code, int year, int period);

// Removes the student's rows of one year (0 to 200) and period (1 to 6) from
// every table that has studentcode, timeyear and timedore columns, in one
// transaction committed through the gate. With preview the same statements
// run and are rolled back.
ChangeRecord removePeriod(SchoolConnection &connection, StudentCode code, int year, int period,
    ChangeGate &gate, bool preview = false);

} // namespace sabt
