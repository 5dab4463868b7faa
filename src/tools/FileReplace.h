#pragma once

#include <QByteArray>
#include <QString>

namespace sabt {

// Writes bytes as the file at path, whole or not at all: first into a new
// file of the same folder, created exclusively under a name of its own (so
// never through a link someone placed there) and synced to the disk, which is
// then renamed over path. Whatever path was (a file, a link, a dangling link)
// is replaced; what a link pointed to is untouched. Throws sabt::Error with the
// file and the system's message when it cannot; nothing is left behind then.
void replaceFile(const QString &path, const QByteArray &bytes);

} // namespace sabt
