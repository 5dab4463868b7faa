#pragma once

#include "changelog/ChangeGate.h"
#include "db/Connection.h"

#include <vector>

namespace sabt::test {

// A gate that commits at once and keeps the rows each commit was handed:
// for tests of an operation's statements, where the journal is not the
// subject.
class RecordingGate : public ChangeGate {
public:
    void commit(db::Transaction &transaction, const std::vector<TableRows> &rows) override
    {
        parts.push_back(rows);
        transaction.commit();
    }

    std::vector<std::vector<TableRows>> parts;
};

} // namespace sabt::test
