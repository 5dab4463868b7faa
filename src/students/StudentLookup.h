#pragma once

#include "StudentRecord.h"
#include "schooldb/WorkingContext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace sabt {

class Dialect;
class SchoolConnection;

// The student's enrolment row of the current year and period.
struct EnrolmentRow {
    std::optional<int> grade;
    QString majorCode;
};

// Columns of a row as read, in the order of the select list.
using RowColumns = QList<QPair<QString, QVariant>>;

// Everything the registration tab shows for one student.
struct StudentView {
    StudentRecord record;
    RowColumns columns; // the dbo.Students row, then for kinds 3 to 6 the dbo.StudentInfos row
    std::optional<EnrolmentRow> enrolment; // kinds 1 and 2, when a row exists
    QString majorName; // of the enrolment's major
};

// Looks a student up by the code typed into the registration tab. The steps
// are separate so the tab can show what each one found as it goes; find()
// runs them all.
//
// The code is bound as text, as typed but with its digits made ASCII. A text
// that is not a code (empty, a blank, a letter, too long for a number) finds
// no student without asking the database: SQL Server would refuse to compare
// it with the number column, and a partly typed code must not raise an error
// at every keystroke.
class StudentLookup {
public:
    StudentLookup(SchoolConnection &connection, const WorkingContext &context);

    bool exists(const QString &code);
    // The dbo.Students row: the personal data, and for kinds 1 and 2 also the
    // Niro code, telephone, address and serial. Call only when exists().
    // columns, when given, receives the row's columns.
    StudentRecord student(const QString &code, RowColumns *columns = nullptr);
    // Kinds other than 1 and 2: the address data from dbo.StudentInfos into
    // record; all empty when the student has no row there.
    void readStudentInfos(const QString &code, StudentRecord &record, RowColumns *columns = nullptr);
    // Kinds 1 and 2: the first enrolment row of the current year and period.
    std::optional<EnrolmentRow> enrolment(const QString &code);

    std::optional<StudentView> find(const QString &code);

    // The lookup's statements for a school kind, each taking the code as its
    // parameter (the enrolment statement also the year and period).
    struct Statements {
        QString exists;
        QString student;
        QString studentInfos;
        QString enrolment;
    };
    static Statements statements(const Dialect &dialect, int kind);

private:
    SchoolConnection &m_connection;
    const WorkingContext &m_context;
    const Statements m_statements;
};

} // namespace sabt
