#pragma once

#include "StudentLookup.h"
#include "db/Error.h"
#include "schooldb/StudentCode.h"
#include "schooldb/WorkingContext.h"

#include <QByteArray>
#include <optional>

namespace sabt {

class SchoolConnection;

// A student's data as the registration tab read it, by digest (rowDigest()):
// the personal data (the dbo.Students row, and the dbo.StudentInfos row for
// kinds 3 to 6, as StudentLookup reads them) and the enrolment of the
// current year and period. A save compares the part it writes with the
// database under its lock, so that it never writes over what the tab did not
// show (another window, another computer, an undo); an empty digest stands
// for no row.
struct StudentVersion {
    WorkingContext context; // the lookup's: the school kind, the year and period
    QByteArray personal;
    QByteArray enrolment;

    // The version of what the lookup found in the context (no student: both
    // digests empty).
    static StudentVersion of(const std::optional<StudentView> &view, const WorkingContext &context);
    // The version in the database now: the lookup, read again.
    static StudentVersion read(
        SchoolConnection &connection, const WorkingContext &context, const StudentCode &code);

    // The same data: the digests alike, whatever the context.
    bool sameData(const StudentVersion &other) const
    {
        return personal == other.personal && enrolment == other.enrolment;
    }
};

// What a save refuses when the student is no longer as the tab read it: the
// tab shows the text and reads the student again. Nothing was written.
class StaleStudent : public Error {
public:
    using Error::Error;
    // The student's data changed since they were read.
    static StaleStudent changed(const StudentCode &code);
    // A new row was asked for a code that has one by now.
    static StaleStudent rowExists(const StudentCode &code);
};

} // namespace sabt
