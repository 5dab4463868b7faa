#pragma once

#include <QString>

namespace sabt {

// The program's version, "X.Y.Z", as the build was given it.
QString programVersion();

} // namespace sabt
