#pragma once

#include "StudentRecord.h"
#include "schooldb/WorkingContext.h"

#include <QString>

namespace sabt {

class SchoolConnection;

enum class SaveOutcome { NothingDone, Saved };

// Saves the personal data of the student whose code is studentCode: the
// dbo.Students row, and for kinds other than 1 and 2 the address data in the
// student's dbo.StudentInfos row when there is one, in one transaction.
//
// NothingDone, without a statement, when a required box is empty or a
// required list has no entry chosen. registration: the row was just created,
// so its initial values are written as well. Texts are stored as typed
// (untrimmed); the digits of the boxes that hold numbers (codes, birth date,
// serial, telephone) are made ASCII. The birth date is stored as yymmdd, each
// part padded to two digits. The school code and Niro code go to number
// columns: blanks around them are dropped, an empty Niro code is 0, and
// anything but digits is refused. Throws sabt::Error, with nothing written,
// when the code is not all digits, a birth date part is not one or two
// digits, a number column's value is no number, the student has no row, or a
// statement fails.
SaveOutcome saveStudent(SchoolConnection &connection, const WorkingContext &context,
    const QString &studentCode, const StudentRecord &record, bool registration);

// Inserts a dbo.Students row holding only the student code.
void createStudentRow(SchoolConnection &connection, const QString &studentCode);

} // namespace sabt
