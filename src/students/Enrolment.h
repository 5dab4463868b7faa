#pragma once

#include "StudentVersion.h"
#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

#include <QString>
#include <optional>

namespace sabt {

class Dialect;
class SchoolConnection;

// What the enrolment panel holds when its save button is pressed.
struct EnrolmentInput {
    std::optional<int> grade;
    QString majorCode;
    std::optional<int> studentState;
    std::optional<int> studentType;
    QString schoolCode; // the box must be filled; the row gets context.schCode
};

enum class EnrolmentOutcome { NothingDone, Saved };

// The enrolment row of a student in the current year and period of the
// context (dbo.Histories).

// Whether every box the save requires is filled and every required list has
// an entry chosen (the student code box is the caller's). The tab asks
// first: a save with a box missing does nothing, not even check the codes.
bool isComplete(const EnrolmentInput &input);

// Inserts or updates the row and marks it Type 1, in one transaction
// committed through the gate (the row as it was, or the key of the row
// added, in the journal first).
// NothingDone, without a statement, when the input is not complete. The
// major code is bound as text with its digits made ASCII; one that is not all
// digits throws sabt::Error before anything is written. When change is
// given, the row written is added to it once the save has been committed.
// When version is given, the enrolment is first compared, under the lock,
// with version->enrolment, as saveStudent() compares the personal data
// (StaleStudent, nothing written), and afterwards set to the row as saved.
EnrolmentOutcome saveEnrolment(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, const EnrolmentInput &input, ChangeGate &gate,
    ChangeRecord *change = nullptr, StudentVersion *version = nullptr);

// Deletes the row, if there is one, in one transaction with reading it,
// committed through the gate with the rows deleted, every column as it was;
// when change is given, they are added to it too. version as for
// saveEnrolment().
void cancelEnrolment(SchoolConnection &connection, const WorkingContext &context,
    const StudentCode &studentCode, ChangeGate &gate, ChangeRecord *change = nullptr,
    StudentVersion *version = nullptr);

// The name of a major, empty when there is none (or the code is no number).
QString majorName(SchoolConnection &connection, const QString &majorCode);
// Its statement, taking the major code as its parameter.
QString majorNameStatement(const Dialect &dialect);

} // namespace sabt
