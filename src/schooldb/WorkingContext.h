#pragma once

#include <QString>

namespace sabt {

// The state the main window's handlers share: which school is open and which
// academic year and period they work on. A new connection overwrites what it
// detects and leaves the rest as it was.
struct WorkingContext {
    int madrese = 0;   // school kind 1..6; 0 before the first recognised database
    QString schCode;   // school code, as text from the database name
    int timeyear = 0;  // current academic year (two digits, e.g. 95)
    int timedore = 0;  // current period code 1..6
    int timeyear2 = 0; // source year of the course-group transfer
    int timedore2 = 0; // source period of the course-group transfer
};

// Kinds come in pairs; every test of the kind asks for one of these.
inline bool isNiroKind(int kind) { return kind == 1 || kind == 2; }
inline bool isRahnamaeeKind(int kind) { return kind == 3 || kind == 4; }
inline bool isTosifiKind(int kind) { return kind == 5 || kind == 6; }

} // namespace sabt
