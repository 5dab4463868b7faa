#pragma once

#include <QString>

namespace sabt {

// The table that holds the students' photos for a school kind:
// StudentPhotos for kinds 1 and 2, StudentInfos for kinds 3 to 6. Throws
// sabt::Error for any other kind (a companion database, no database).
QString photoTable(int kind);

} // namespace sabt
