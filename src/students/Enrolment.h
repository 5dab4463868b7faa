#pragma once

#include "schooldb/WorkingContext.h"

#include <QString>
#include <optional>

namespace sabt {

class Dialect;
class SchoolConnection;

// What the enrolment panel holds when its save button is pressed.
struct EnrolmentInput {
    QString studentCode;
    std::optional<int> grade;
    QString majorCode;
    std::optional<int> studentState;
    std::optional<int> studentType;
    QString schoolCode; // the box must be filled; the row gets context.schCode
};

enum class EnrolmentOutcome { NothingDone, Saved };

// The enrolment row of a student in the current year and period of the
// context (dbo.Histories). Codes are bound as text with their digits made
// ASCII; a student or major code that is not all digits throws sabt::Error
// before anything is written.

// Inserts or updates the row and marks it Type 1, in one transaction.
// NothingDone, without a statement, when a required box is empty.
EnrolmentOutcome saveEnrolment(
    SchoolConnection &connection, const WorkingContext &context, const EnrolmentInput &input);

// Deletes the row; NothingDone when the code box is empty. Returns Saved also
// when there was no row to delete.
EnrolmentOutcome cancelEnrolment(
    SchoolConnection &connection, const WorkingContext &context, const QString &studentCode);

// The name of a major, empty when there is none (or the code is no number).
QString majorName(SchoolConnection &connection, const QString &majorCode);
// Its statement, taking the major code as its parameter.
QString majorNameStatement(const Dialect &dialect);

} // namespace sabt
