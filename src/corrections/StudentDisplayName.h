#pragma once

#include "schooldb/StudentCode.h"

#include <QString>

namespace sabt {

class SchoolConnection;

// The name the corrections tab shows for a student code: dbo.Students
// FirstName, two blanks and LastName; empty text when either is null or no
// row has the code. The three groups of the tab compare it with the name
// their last lookup showed before they change anything.
QString studentDisplayName(SchoolConnection &connection, StudentCode code);

} // namespace sabt
