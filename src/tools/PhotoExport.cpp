/*
 * Writes the photos of a school's photo table into a folder, one file per student code.
 * exportPhotos() checks the folder, counts the rows for the progress display, then reads them one
 * at a time and hands each to writePhoto(), which writes the file or records why there is none.
 * Both add to one PhotoExportResult, from which summary() and counts() report. A write error or a
 * cancel ends the loop early, and the result still holds what was done until then.
 */
#include "PhotoExport.h"

#include "FileReplace.h"
#include "PhotoFolder.h"
#include "PhotoSummary.h"
#include "PhotoTable.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "photo/PhotoFormat.h"

#include <QDir>
#include <algorithm>

namespace sabt {

namespace {

const QString emptyText = QStringLiteral("بدون عكس");
const QString unrecognisedText = QStringLiteral("قالب عكس شناخته نشد");

QString rowLine(const db::Statement &row, const QString &what)
{
    const QString code = row.isNull(0) ? QStringLiteral("-") : QString::number(row.int64(0));
    return QStringLiteral("%1: %2").arg(code, what);
}

// Writes the photo of the current row, or counts and lists why there is none.
// False when the file cannot be written, with the error in result.
bool writePhoto(const db::Statement &row, const QDir &dir, PhotoExportResult &result)
{
    const QByteArray photo = row.bytes(1);
    // A row without a code counts as empty even if it has a photo, because the file is named by
    // the code.
    if (row.isNull(0) || photo.isEmpty()) {
        ++result.empty;
        result.rowLines << rowLine(row, emptyText);
        return true;
    }
    if (photoFormat(photo) == PhotoFormat::None) {
        ++result.unrecognised;
        result.rowLines << rowLine(row, unrecognisedText);
        return true;
    }
    const QString file = QString::number(row.int64(0)) + QStringLiteral(".jpg");
    try {
        // The error is caught here and kept in the result, so the counts and lines of the earlier
        // rows still reach the caller.
        replaceFile(dir.filePath(file), photo);
    } catch (const Error &error) {
        result.error = error.message();
        return false;
    }
    ++result.written;
    result.rowLines << QStringLiteral("%1: %2").arg(file, QStringLiteral("نوشته شد"));
    return true;
}

} // namespace

QString PhotoExportResult::summary() const
{
    return photoRunSummary(QStringLiteral("%1 عكس از %2 رديف در پوشه نوشته شد").arg(written).arg(rows),
        QStringLiteral("نوشته نشد"), { { empty, emptyText }, { unrecognised, unrecognisedText } },
        !error.isEmpty(), cancelled);
}

QJsonObject PhotoExportResult::counts() const
{
    return { { QStringLiteral("rows"), rows }, { QStringLiteral("written"), written },
        { QStringLiteral("empty"), empty }, { QStringLiteral("unrecognised"), unrecognised },
        { QStringLiteral("cancelled"), cancelled } };
}

PhotoExportResult exportPhotos(SchoolConnection &connection, int kind, const QString &folder,
    const std::function<bool(int done, int total)> &progress)
{
    // The table name becomes part of the SQL text, as a name cannot be bound as a parameter.
    const QString table = photoTable(kind);
    requireWritableFolder(folder);

    int total = 0;
    {
        auto count = connection.prepare(QStringLiteral("select count(*) from dbo.%1").arg(table));
        if (count->next())
            total = static_cast<int>(count->int64(0));
    }
    PhotoExportResult result;
    // This call comes before the first row, so a cancel here leaves the folder without new files.
    if (progress && !progress(0, total)) {
        result.cancelled = true;
        return result;
    }
    const QDir dir(folder);
    auto q = connection.prepare(QStringLiteral("select studentcode, studentphoto from dbo.%1").arg(table));
    while (q->next()) {
        // Counted before the write, so a row whose file fails is in rows but in no other count: 6
        // written, 2 empty and a failure give 9 rows.
        ++result.rows;
        if (!writePhoto(*q, dir, result))
            break;
        // The total comes from an earlier query and the table may have grown since. With a total
        // of 10, the eleventh row reports 11 of 11.
        if (progress && !progress(result.rows, std::max(total, result.rows))) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

} // namespace sabt
