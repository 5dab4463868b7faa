#pragma once

#include "support/SchoolFixture.h"

#include <QString>
#include <cstdint>

namespace sabt::test {

// Students and photos of a test school, for the photo tests.

// A dbo.Students row and nothing else: no photo row.
void addBareStudent(SchoolFixture &school, std::int64_t code);
// The student's photo row with these bytes; a null QByteArray stores null.
void setPhotoRow(SchoolFixture &school, std::int64_t code, const QByteArray &photo);

// Every photo row of the kind's photo table in code order, "code:what;...",
// what being "-" for no photo, "=NAME" when the bytes are those of the file
// NAME in folder, the bytes themselves when they are short text, else the
// picture's size as "WxH".
QString photoRows(SchoolFixture &school, const QString &folder = QString());

} // namespace sabt::test
