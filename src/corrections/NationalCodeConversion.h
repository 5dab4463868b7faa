#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

#include <QString>
#include <functional>
#include <vector>

namespace sabt {

class SchoolConnection;

// A student of the current year and period whose code is not the national
// code, as the conversion list reads it.
struct ConversionPair {
    QString studentCode; // as read
    QString nationalCode; // as read
    QString name; // FirstName and LastName, for messages
};

// The list: dbo.Histories of the context's year and period joined with
// dbo.Students, where the student code differs from the national code.
std::vector<ConversionPair> listConversions(SchoolConnection &connection, const WorkingContext &context);

struct ConversionResult {
    int total = 0; // students in the list
    int converted = 0; // students whose rows the run moved or deleted, committed
    bool cancelled = false;
    QString error; // empty, or the error that stopped the run, naming the student
    ChangeRecord record; // the committed merges' tables, summed per table
};

// Merges each student's code into the national code, with the table list
// read once: as one merge per student, one after another, would. Students
// go in sets that share no code (the first of one student, each next twice
// as large, up to a thousand), each set merged by one set of statements
// (on SQL Server one batch, one round trip).
// The sets are committed in batches of about a second of work, each through
// the gate, so the journal holds a batch's rows before the database commits
// it. A failure stops the run with the student named in the error; the
// students before it stay converted (a failed set is rolled back with its
// batch, whose students are then merged again one at a time, so that the
// failing one is named and those before it committed). A student whose code
// has no rows left (another run converted it) is not counted.
// progress(done, total) is called before the first set and after every set;
// returning false stops the run between two sets, after committing the
// students before. With preview every merge runs in one transaction that is
// rolled back, and the record keeps the rows each would change.
ConversionResult convertToNationalCodes(SchoolConnection &connection, const WorkingContext &context,
    ChangeGate &gate, const std::function<bool(int done, int total)> &progress = {}, bool preview = false);

// For tests: how long a batch runs before it is committed (0: each set is a
// batch of its own); a negative value restores the second.
void setConversionBatchMilliseconds(qint64 milliseconds);

} // namespace sabt
