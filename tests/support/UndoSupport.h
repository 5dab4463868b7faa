#pragma once

#include <QString>
#include <QVariant>
#include <Qt>
#include <cstdint>
#include <vector>

namespace sabt {
class ChangeLog;
}

namespace sabt::test {

class SchoolFixture;

// Runs sql on the school with values bound in order.
void exec(SchoolFixture &school, const QString &sql, const std::vector<QVariant> &values);

// A 160 x 190 JPEG of one colour.
void writePhoto(const QString &path, Qt::GlobalColor color);

// The error an undo of that change ends with; empty when it ran.
QString undoError(SchoolFixture &school, std::int64_t id, ChangeLog &log);

} // namespace sabt::test
