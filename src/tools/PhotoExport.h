#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace sabt {

class SchoolConnection;

struct PhotoExportResult {
    int rows = 0; // rows of the photo table read
    int written = 0; // files written
    int empty = 0; // rows without a photo
    int unrecognised = 0; // photos in no recognised format
    bool cancelled = false;
    QString error; // empty, or the error that stopped the run, naming the file
    // A line per row read, in the table's order: the file written, or the
    // row's code and why it gave no file.
    QStringList rowLines;

    // The one-line result: files written, rows left out and why, and whether
    // the run was stopped.
    QString summary() const;
    // The counts by name, for --json.
    QJsonObject counts() const;
};

// Writes every photo of the photo table of the school kind into folder as
// CODE.jpg, CODE the row's student code read as a number: the stored bytes
// unchanged, whatever their format, when photoFormat() recognises them;
// nothing for a row without a photo or with an unrecognised one. Each file is
// written by replaceFile(): whole or absent, and never through a link; a
// file or link of that name is replaced. progress(done, total rows) is called before
// the first row and after each; returning false stops the run between two
// rows. A file that cannot be written stops the run with its name in the
// result's error; the files written before stay. Throws sabt::Error before
// anything is read when the folder cannot be written or the kind has no photo
// table.
PhotoExportResult exportPhotos(SchoolConnection &connection, int kind, const QString &folder,
    const std::function<bool(int done, int total)> &progress = {});

} // namespace sabt
