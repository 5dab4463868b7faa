#pragma once

#include <QString>

namespace sabt {

namespace db {
class Connection;
}

// Whether an operation commits in parts (a batch of students, of photos, a
// table at a time), so that a run stopped after a part committed did not
// finish.
bool commitsInParts(const QString &operation);

// Settles the journal's entries whose program stopped without finishing
// them (on this machine, by a process no longer running), part by part:
// - a part written and its commit not known makes the entry unknown;
// - parts all committed make it failed, or done for an operation that
//   commits once (its one part is the whole change);
// - nothing committed makes it failed.
// Each carries the rows per table and what it committed as of its last
// committed part.
void settleStopped(db::Connection &journal);

} // namespace sabt
