#pragma once

#include <QString>

namespace sabt {

// Creates folder, when it is missing, readable by its owner only: made with
// those permissions (0700), never wider for a moment; missing parent folders
// as usual. True when folder is a folder afterwards.
bool makePrivateFolder(const QString &folder);

} // namespace sabt
