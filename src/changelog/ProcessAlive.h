#pragma once

#include <cstdint>

namespace sabt {

// Whether a process of this id runs on this machine now (one we may not
// signal counts as running).
bool processAlive(std::int64_t pid);

} // namespace sabt
