#pragma once

#include <QString>

namespace sabt::test {

// Whether the tests run under Wine rather than on Windows itself (always
// false on other systems).
bool underWine();

// The name a Linux library loaded behind one of Wine's DLLs (the ODBC driver
// behind odbc32) knows the file path by: under Wine its Linux path, the path
// itself elsewhere.
QString pathForLinuxLibrary(const QString &path);

} // namespace sabt::test
