#pragma once

#include "WorkingContext.h"

#include <QString>

namespace sabt {

// Finds the school kind and code in a database name by its prefixes, in their
// fixed order and case-exact, and stores them in context. The code text is
// stored before it is converted: a code that is not a 32-bit whole number
// throws sabt::Error "'CODE' is not a valid integer value" with the code
// already in context.schCode and context.madrese unchanged. Returns whether a
// prefix matched; when none does, the context is left as it was.
bool detectKindAndCode(const QString &databaseName, WorkingContext &context);

// A companion database: its name begins with "kelvaro".
bool isCompanionDatabase(const QString &databaseName);

// A school code as a number: an optional sign and the decimal digits 0-9,
// nothing else (no blanks, no hexadecimal), within the 32-bit signed range.
// Throws sabt::Error "'CODE' is not a valid integer value" otherwise.
int schoolCodeValue(const QString &code);

} // namespace sabt
