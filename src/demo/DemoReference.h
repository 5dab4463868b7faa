#pragma once

#include "DemoRandom.h"
#include "schooldb/Schema.h"

#include <QList>
#include <QString>

namespace sabt {

struct DemoDatabase;

// The reference tables of a demo database: schools, regions, provinces,
// years and periods with the current one marked, majors and courses (and for
// the companion layout the flattened majors and courses and the national-code
// places).
class DemoReference {
public:
    // The academic years and periods of the demo; the last is the current one.
    static const QList<int> &years();
    static const QList<int> &periods();
    static int currentYear() { return 96; }
    static int currentPeriod() { return 1; }

    // Course codes of a family's courses of one grade (pre-university: grade 5).
    static QList<int> coursesOfGrade(Family family, int grade);
    // The pre-university majors of the upper secondary schools.
    static bool isPreUniversityMajor(int major) { return major >= 20 && major <= 24; }

    // Writes the tables; the school's own row of dbo.schools carries
    // schoolCode and schoolSex. Returns the rows written.
    static std::int64_t write(
        const DemoDatabase &database, Family family, int schoolCode, int schoolSex, DemoRandom &random);
};

} // namespace sabt
