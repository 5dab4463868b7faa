#pragma once

#include <QStringList>

namespace sabt::test {

class SchoolFixture;

// Every row of every table of the school database, as text, sorted: two
// snapshots are equal when the tables are equal row for row.
QStringList snapshot(SchoolFixture &school);

} // namespace sabt::test
