#pragma once

#include <QStringList>

namespace sabt {

// The names sorted without regard to case, each name once (a name differing
// from an earlier one only in case is dropped). Server and database lists of
// the connection dialog read this way.
QStringList sortedUniqueIgnoringCase(QStringList names);

} // namespace sabt
