#pragma once

#include <QString>

namespace sabt::test {

// Whether the tests run under Wine rather than on Windows itself (always
// false on other systems).
bool underWine();

// The path of a file as the SQLite ODBC driver must be given it. Under Wine
// the driver manager hands the work to the machine's own unixODBC and its
// Linux driver, which reads the file's Unix path; elsewhere the path as it is.
QString pathForOdbcDriver(const QString &path);

} // namespace sabt::test
