#pragma once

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
    int converted = 0; // merged, in list order
    bool cancelled = false;
    QString error; // empty, or the error that stopped the run, naming the student
    ChangeRecord record; // every merge's tables and rows, summed per table
};

// Merges each student's code into the national code, one merge (all or
// nothing) per student, with the table list read once. A failure stops the
// run with the student named in the error; the students before it stay
// converted. progress(done, total) is called before the first and after every
// student; returning false stops the run between two students. With preview
// nothing stays changed.
ConversionResult convertToNationalCodes(SchoolConnection &connection, const WorkingContext &context,
    const std::function<bool(int done, int total)> &progress = {}, bool preview = false);

} // namespace sabt
