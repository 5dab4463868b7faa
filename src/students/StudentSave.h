#pragma once

#include "StudentRecord.h"
#include "StudentVersion.h"
#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

#include <QString>

namespace sabt {

class SchoolConnection;

enum class SaveOutcome { NothingDone, Saved };

// Whether every box the save requires is filled and every required list has
// an entry chosen. The tab asks first: a save with a box missing does
// nothing, not even check the student code.
bool isComplete(const StudentRecord &record);

// Saves the personal data of the student whose code is studentCode: the
// dbo.Students row, and for kinds other than 1 and 2 the address data in the
// student's dbo.StudentInfos row when there is one, in one transaction.
//
// NothingDone, without a statement, when the record is not complete.
// registration: the row was just created,
// so its initial values are written as well. Texts are stored as typed
// (untrimmed); the digits of the boxes that hold numbers (codes, birth date,
// serial, telephone) are made ASCII. The birth date is stored as yymmdd, each
// part padded to two digits. The school code and Niro code go to number
// columns: blanks around them are dropped, an empty Niro code is 0, and
// anything but digits is refused. Throws sabt::Error, with nothing written,
// when a birth date part is not one or two
// digits, a number column's value is no number, the student has no row, or a
// statement fails. The rows as they were and as the save left them go
// through the gate into the journal before the commit. When change is given,
// the rows written per table are added to it once the save has been
// committed.
//
// When version is given it holds the student as the caller read it: under
// the save's lock, before anything is written, the personal data are read
// again, and when they differ the save throws StaleStudent with nothing
// written; once saved, version->personal is the data as the save left them.
SaveOutcome saveStudent(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, const StudentRecord &record, bool registration, ChangeGate &gate,
    ChangeRecord *change = nullptr, StudentVersion *version = nullptr);

// Inserts a dbo.Students row holding only the student code, committed
// through the gate with the row's key; when change is given, the row written
// is added to it. A code that has a row by now is refused with StaleStudent,
// nothing written. When version is given, version->personal is the new row
// as read in the same transaction.
void createStudentRow(SchoolConnection &connection, const StudentCode &studentCode, ChangeGate &gate,
    ChangeRecord *change = nullptr, StudentVersion *version = nullptr);

} // namespace sabt
