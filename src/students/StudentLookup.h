#pragma once

#include "StudentRecord.h"
#include "schooldb/StudentCode.h"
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

// Looks a student up by code: the one lookup of the registration tab, the
// command line and the benchmark.
class StudentLookup {
public:
    StudentLookup(SchoolConnection &connection, const WorkingContext &context);

    // Empty when no student has the code: one statement. Otherwise the
    // dbo.Students row, then for kinds 1 and 2 the enrolment of the current
    // year and period and its major's name, for the other kinds the address
    // data from dbo.StudentInfos (all empty when the student has no row
    // there).
    std::optional<StudentView> find(const StudentCode &code);

    // The lookup's statements for a school kind, each taking the code as its
    // parameter (the enrolment statement also the year and period). Built
    // once for each dialect and school family: a lookup runs at every
    // keystroke.
    struct Statements {
        QString exists;
        QString student;
        QString studentInfos;
        QString enrolment;
    };
    static const Statements &statements(const Dialect &dialect, int kind);

private:
    bool exists(const StudentCode &code);
    StudentRecord student(const StudentCode &code, RowColumns &columns);
    void readStudentInfos(const StudentCode &code, StudentRecord &record, RowColumns &columns);
    std::optional<EnrolmentRow> enrolment(const StudentCode &code);

    SchoolConnection &m_connection;
    const WorkingContext &m_context;
    const Statements &m_statements;
};

} // namespace sabt
