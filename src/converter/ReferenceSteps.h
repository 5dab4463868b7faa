#pragma once

#include "schooldb/Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace sabt {

// The converter tab's seven check boxes, in the order of their steps.
enum class ReferenceBox { Times, Schools, Regions, Ostans, MajorCourses, Courses, Meli };

const QList<ReferenceBox> &allReferenceBoxes();
// A box as the command line names it: times, schools, regions, ostans,
// majorcourses, courses, meli.
QString referenceBoxName(ReferenceBox box);
// The box of that name (without regard to case), or none.
std::optional<ReferenceBox> referenceBoxFromName(const QString &name);

// One table of the copy: its box, the local table it replaces, the
// statement that reads its rows from the school database, and the local
// table's column names as every provider spells them (empty: the names of
// the statement's result).
struct CopyStep {
    ReferenceBox box;
    QString localTable;
    QString statement;
    QStringList columns;

    // The local column's name for a column of the statement's result: its
    // spelling in columns when it is there in any letter case, else as the
    // result names it.
    QString localColumnName(const QString &resultName) const;
};

// The steps of the copy in their fixed order: one for every ticked box whose
// step holds for the school kind and the database (the national-code table
// is read from companion databases only). On SQL Server the statements are
// the program's texts as they are, line by line; on SQLite the same texts
// with the dialect's text cuts, giving the same rows and columns.
std::vector<CopyStep> copySteps(
    const QList<ReferenceBox> &boxes, int kind, bool companion, const Dialect &dialect);

// Whether the box has a step for that kind and database.
bool boxApplies(ReferenceBox box, int kind, bool companion);

// One table of the restore: a local table and the table of the school
// database that takes its rows.
struct RestorePair {
    QString localTable;
    QString destination;
};

// The tables a restore writes for the school kind, in order: schools,
// Regions, Ostans, MajorCourses and Courses from the kind's local tables;
// for a kind outside 1 to 6 Regions and Ostans alone.
std::vector<RestorePair> restorePairs(int kind);

// A local column that the copy read from a column of the school table under
// another name (regionname from Name), with the names that column has in the
// school databases of the kinds the table is restored into. A restore writes
// the local column into the first of them the destination has, when the
// destination has no column of the local column's own name.
struct RenamedColumn {
    QString local;
    QStringList sources;
    // The copy turned the school table's one-bit grade (1, 2, 4, ..., 32) into
    // 1 to 6; gradeAsBit() turns it back.
    bool gradeFromBits = false;
};

// The renamed columns of a local table (none for most).
const std::vector<RenamedColumn> &renamedColumns(const QString &localTable);

// A grade 1 to 6 as the one-bit grade (1 gives 1, 3 gives 4, 6 gives 32); any
// other value gives null.
QVariant gradeAsBit(const QVariant &gradeId);

} // namespace sabt
