#pragma once

#include <QString>

namespace sabt::test {

// The version the source folder's CMakeLists.txt gives the project
// ("X.Y.Z"), read from SABT_SOURCE_DIR; empty when it cannot be read.
QString projectVersion();

} // namespace sabt::test
