#pragma once

#include "DemoRandom.h"
#include "schooldb/Schema.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace sabt {

struct DemoDatabase;

class DemoPhotos;

// One demo school database.
struct DemoSchool {
    QString name; // the database's name
    Family family;
    int schoolCode;
    int sex; // 1 boys, 2 girls, 0 both
    QString city; // where most students were born
};

// The students of a demo school with their enrolments and, for upper
// secondary schools, their scores, reports and course rows.
class DemoStudents {
public:
    struct Result {
        std::vector<std::int64_t> codes;
        std::int64_t rows = 0;
    };

    // Writes count students; photos makes the few photos stored in the
    // database.
    static Result write(const DemoDatabase &database, const DemoSchool &school, int count, DemoRandom &random,
        DemoPhotos &photos);
};

} // namespace sabt
