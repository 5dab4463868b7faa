#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sabt {

class SchoolConnection;

// The "*.jpg" entries of a folder (the extension in any letter case; no
// subfolders, no directories; pipes, devices and dangling links included, to
// be counted as skipped), sorted by name in plain character order, the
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

// Why a file gave no photo.
enum class PhotoSkip {
    NotCode, // the name gives no student code
    NoStudent, // no student has the name's code
    NotFile, // a pipe, a device or a link to one: never read
    Unreadable, // cannot be opened; empty, truncated, damaged or no JPEG
    TooLarge, // refused from its header: too many pixels or too much memory
};

// The reason's name in --json, and its words for the user.
QString photoSkipName(PhotoSkip reason);
QString photoSkipText(PhotoSkip reason);

struct SkippedPhoto {
    QString file; // the file's name in the folder
    PhotoSkip reason;
};

struct PhotoImportResult {
    int files = 0; // *.jpg entries in the folder
    int stored = 0;
    int notCode = 0;
    int noStudent = 0;
    int notFile = 0;
    int unreadable = 0;
    int tooLarge = 0;
    std::vector<SkippedPhoto> skippedFiles; // in file order
    QStringList storedFiles; // the files whose photos were committed, in file order
    bool cancelled = false;
    QString error; // empty, or the error that stopped the run, naming the file
    ChangeRecord record; // the photo table and the photos written

    int skipped() const { return notCode + noStudent + notFile + unreadable + tooLarge; }
    // Counts a file skipped for reason and lists it.
    void skip(const QString &file, PhotoSkip reason);
    // The one-line result: photos stored, files skipped and why, and whether
    // the run was stopped.
    QString summary() const;
    // A line per skipped file: its name and why.
    QStringList skippedLines() const;
    // A line per file stored or skipped, in file order: its name and what
    // became of it (why, when it was skipped).
    QStringList fileLines() const;
    // The counts by name, and the skipped files with their reasons
    // ("skippedFiles": [{"file", "reason"}]), for --json.
    QJsonObject counts() const;
};

// Stores a photo for every file of photoFiles(folder) whose name is the code
// of a student of dbo.Students (read once): the file decoded, brought to 160
// x 190 by the nearest-pixel rule and encoded as JPEG of quality 80 (a
// baseline JPEG that already measures 160 x 190, with nothing after its end,
// is stored as it is, so its pixels stay exactly as they were), in the photo
// table of the school kind. Per file one savepoint, all or nothing: the
// student's photo row is made when missing, then the photo written. The files
// are committed in batches of about a second, each through the gate with the
// rows as they were (the photos replaced, the rows added). Files are decoded
// on every core; photos are written from this thread in file order; the
// decodes running at once share kDecodeBudget of memory. Files that give no
// photo are skipped, counted and listed.
// progress(done, total files) is called before the first file and after
// each; returning false stops the run between two files. A database error
// rolls back that file and stops the run, with the file named in the result's
// error; the photos stored before stay, and the record says failed with
// how many. Throws sabt::Error before anything is
// read when the folder cannot be read or the kind has no photo table.
PhotoImportResult importPhotos(SchoolConnection &connection, int kind, const QString &folder,
    ChangeGate &gate, const std::function<bool(int done, int total)> &progress = {});

} // namespace sabt
