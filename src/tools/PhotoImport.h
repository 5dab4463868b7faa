#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace sabt {

class SchoolConnection;

// The "*.jpg" files of a folder (the extension in any letter case; no
// subfolders, no directories), sorted by name in plain character order, the
// order in which an import writes them: of 123.front.jpg and 123.jpg the
// second is written last.
QStringList photoFiles(const QString &folder);

// The student code a photo file's name gives: the part before the first "."
// must be a non-empty run of the digits 0-9, read as a number (leading zeros
// do not count). Empty when the name gives no code; a run of digits too
// large for a code gives a code no student can have.
struct PhotoName {
    bool digits = false; // the name is a run of digits
    std::optional<std::int64_t> code; // the number, when it fits
};
PhotoName photoName(const QString &fileName);

struct PhotoImportResult {
    int files = 0; // *.jpg files in the folder
    int stored = 0;
    int notCode = 0; // the name gives no student code
    int noStudent = 0; // no student has the name's code
    int unreadable = 0; // empty, truncated, damaged or no JPEG
    int tooLarge = 0; // refused from its header
    bool cancelled = false;
    QString error; // empty, or the error that stopped the run, naming the file
    ChangeRecord record; // the photo table and the photos written

    int skipped() const { return notCode + noStudent + unreadable + tooLarge; }
    // The one-line result: photos stored, files skipped and why, and whether
    // the run was stopped.
    QString summary() const;
    // The counts by name, for --json.
    QJsonObject counts() const;
};

// Stores a photo for every file of photoFiles(folder) whose name is the code
// of a student of dbo.Students (read once): the file decoded, brought to 160
// x 190 by the nearest-pixel rule and encoded as JPEG of quality 80 (a JPEG
// that already measures 160 x 190 is stored as it is, so its pixels stay
// exactly as they were), in the photo table of the school kind. Per file one
// savepoint, all or nothing: the student's photo row is made when missing,
// then the photo written. The files are committed in batches of about a
// second, each through the gate with the rows as they were (the photos
// replaced, the rows added). Files are decoded on every core; photos are written from this
// thread in file order. Files that give no photo are skipped and counted.
// progress(done, total files) is called before the first file and after
// each; returning false stops the run between two files. A database error
// rolls back that file and stops the run, with the file named in the result's
// error; the photos stored before stay, and the record says failed with
// how many. Throws sabt::Error before anything is
// read when the folder cannot be read or the kind has no photo table.
PhotoImportResult importPhotos(SchoolConnection &connection, int kind, const QString &folder,
    ChangeGate &gate, const std::function<bool(int done, int total)> &progress = {});

} // namespace sabt
