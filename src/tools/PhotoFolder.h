#pragma once

#include <QString>

namespace sabt {

// The checks made on a photo folder before anything is read from the
// database. Each throws sabt::Error with the message to show.

// The folder exists and its entries can be listed.
void requireReadableFolder(const QString &folder);
// The folder exists and a file can be created in it.
void requireWritableFolder(const QString &folder);

} // namespace sabt
