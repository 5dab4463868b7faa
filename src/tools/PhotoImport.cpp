/*
 * Imports a folder of JPEG files as student photos. importPhotos() matches the sorted file names
 * against the student codes, lets a thread pool run preparePhoto() on the matching ones, and
 * writes the results from the calling thread in file order. Each photo is guarded by a savepoint
 * inside a batch transaction, and the change gate commits the batch together with the collected
 * row images. The decode budget and the stop flag are shared with the workers; the database is
 * used only by the calling thread. PhotoImportResult gathers the outcome and turns it into text or
 * JSON.
 */
#include "PhotoImport.h"

#include "PhotoFolder.h"
#include "PhotoSummary.h"
#include "PhotoTable.h"
#include "changelog/RowImage.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "photo/DecodeBudget.h"
#include "photo/PhotoDecoder.h"
#include "photo/PhotoEncoder.h"
#include "photo/PhotoFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonArray>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sabt {

namespace {

// How long a batch of photos is written before it is committed.
constexpr qint64 batchMilliseconds = 1000;

// What a worker makes of one file: the bytes to store, or why there are none.
struct PreparedPhoto {
    std::optional<PhotoSkip> skip;
    QByteArray jpeg;
    QString failure; // the encoder failed: a fault of the program, not the file
};

PreparedPhoto preparePhoto(const QString &path, DecodeBudget &budget, const std::atomic<bool> &stopped)
{
    PreparedPhoto prepared;
    // A job that starts after the run has ended returns at once with its fields empty; nobody
    // reads that result, since stopped is set only after the write loop.
    if (stopped)
        return prepared;
    PhotoFile file(path);
    if (file.status() != PhotoFile::Status::Open) {
        prepared.skip
            = file.status() == PhotoFile::Status::NotRegular ? PhotoSkip::NotFile : PhotoSkip::Unreadable;
        return prepared;
    }
    const DecodedPhoto photo = decodePhoto(file, &budget);
    if (photo.problem != DecodedPhoto::Problem::None) {
        prepared.skip
            = photo.problem == DecodedPhoto::Problem::TooLarge ? PhotoSkip::TooLarge : PhotoSkip::Unreadable;
        return prepared;
    }
    // An encoder error is returned as text instead of thrown, so importPhotos() can name the file
    // and still commit the photos before it.
    try {
        prepared.jpeg = photo.original.isEmpty() ? encodeJpeg(photo.image) : photo.original;
    } catch (const std::exception &error) {
        prepared.failure = errorText(error);
    }
    return prepared;
}

std::unordered_set<std::int64_t> studentCodes(SchoolConnection &connection)
{
    std::unordered_set<std::int64_t> codes;
    auto q = connection.prepare(QStringLiteral("select studentCode from dbo.students"));
    while (q->next()) {
        if (!q->isNull(0))
            codes.insert(q->int64(0));
    }
    return codes;
}

} // namespace

QStringList photoFiles(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    // Hidden files too, and pipes, devices and dangling links, so that they
    // are counted; opening them never blocks, and only regular files are read.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        if (name.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
            names << name;
    }
    // QString's < compares code units, so 10.jpg comes before 9.jpg. fileLines() merges with the
    // same comparison and gives a wrong order if this one changes alone.
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the text up to the first dot, or the whole name when there is none, since left(-1) returns
// everything. 00123.front.jpg gives 123; .jpg gives an empty base and so no digits. A run of 20
// nines sets digits but overflows toLongLong(), so code stays empty and importPhotos() counts the
// file as NoStudent, not NotCode.
PhotoName photoName(const QString &fileName)
{
    PhotoName result;
    const QString base = fileName.left(fileName.indexOf(QLatin1Char('.')));
    // Plain comparison accepts ASCII digits only; QChar::isDigit() would let Persian digits
    // through too.
    if (base.isEmpty()
        || !std::all_of(base.begin(), base.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return result;
    result.digits = true;
    bool ok = false;
    const qlonglong value = base.toLongLong(&ok);
    if (ok)
        result.code = value;
    return result;
}

QString photoSkipName(PhotoSkip reason)
{
    switch (reason) {
    case PhotoSkip::NotCode:
        return QStringLiteral("notCode");
    case PhotoSkip::NoStudent:
        return QStringLiteral("noStudent");
    case PhotoSkip::NotFile:
        return QStringLiteral("notFile");
    case PhotoSkip::Unreadable:
        return QStringLiteral("unreadable");
    case PhotoSkip::TooLarge:
        break;
    }
    return QStringLiteral("tooLarge");
}

QString photoSkipText(PhotoSkip reason)
{
    switch (reason) {
    case PhotoSkip::NotCode:
        return QStringLiteral("نام فايل كد دانش آموزي نيست");
    case PhotoSkip::NoStudent:
        return QStringLiteral("دانش آموزي با اين كد نيست");
    case PhotoSkip::NotFile:
        return QStringLiteral("فايل معمولي نيست");
    case PhotoSkip::Unreadable:
        return QStringLiteral("فايل خوانده نشد");
    case PhotoSkip::TooLarge:
        break;
    }
    return QStringLiteral("عكس بزرگتر از 100 مگاپيكسل است");
}

// Counter and list change together, so skipped() equals the length of skippedFiles. Call it in
// file order, because fileLines() relies on that order.
void PhotoImportResult::skip(const QString &file, PhotoSkip reason)
{
    switch (reason) {
    case PhotoSkip::NotCode:
        ++notCode;
        break;
    case PhotoSkip::NoStudent:
        ++noStudent;
        break;
    case PhotoSkip::NotFile:
        ++notFile;
        break;
    case PhotoSkip::Unreadable:
        ++unreadable;
        break;
    case PhotoSkip::TooLarge:
        ++tooLarge;
        break;
    }
    skippedFiles.push_back({ file, reason });
}

QString PhotoImportResult::summary() const
{
    std::vector<LeftOut> reasons;
    for (const auto &[count, reason] : { std::pair(notCode, PhotoSkip::NotCode),
             std::pair(noStudent, PhotoSkip::NoStudent), std::pair(notFile, PhotoSkip::NotFile),
             std::pair(unreadable, PhotoSkip::Unreadable), std::pair(tooLarge, PhotoSkip::TooLarge) })
        reasons.push_back({ count, photoSkipText(reason) });
    return photoRunSummary(QStringLiteral("%1 عكس از %2 فايل ذخيره شد").arg(stored).arg(files),
        QStringLiteral("%1 فايل كنار گذاشته شد").arg(skipped()), reasons, !error.isEmpty(), cancelled);
}

namespace {

// The two-argument arg() fills both places in one pass, so a %2 inside a file name stays as it is.
QString fileLine(const QString &file, const QString &what)
{
    return QStringLiteral("%1: %2").arg(file, what);
}

} // namespace

QStringList PhotoImportResult::skippedLines() const
{
    QStringList lines;
    for (const SkippedPhoto &skipped : skippedFiles)
        lines << fileLine(skipped.file, photoSkipText(skipped.reason));
    return lines;
}

// Merges two lists that are each in file order: before a skipped file come the stored names
// smaller than it, and the rest follow at the end. Stored 1.jpg and 3.jpg with skipped 2.jpg come
// out as 1, 2, 3. A file never reached or rolled back is in neither list. The local stored is an
// index and hides the member count.
QStringList PhotoImportResult::fileLines() const
{
    const QString storedText = QStringLiteral("ذخيره شد");
    QStringList lines;
    qsizetype stored = 0;
    for (const SkippedPhoto &skipped : skippedFiles) {
        for (; stored < storedFiles.size() && storedFiles[stored] < skipped.file; ++stored)
            lines << fileLine(storedFiles[stored], storedText);
        lines << fileLine(skipped.file, photoSkipText(skipped.reason));
    }
    for (; stored < storedFiles.size(); ++stored)
        lines << fileLine(storedFiles[stored], storedText);
    return lines;
}

QJsonObject PhotoImportResult::counts() const
{
    QJsonArray listed;
    for (const SkippedPhoto &skipped : skippedFiles)
        listed.append(QJsonObject { { QStringLiteral("file"), skipped.file },
            { QStringLiteral("reason"), photoSkipName(skipped.reason) } });
    return { { QStringLiteral("files"), files }, { QStringLiteral("stored"), stored },
        { QStringLiteral("notCode"), notCode }, { QStringLiteral("noStudent"), noStudent },
        { QStringLiteral("notFile"), notFile }, { QStringLiteral("unreadable"), unreadable },
        { QStringLiteral("tooLarge"), tooLarge }, { QStringLiteral("cancelled"), cancelled },
        { QStringLiteral("skippedFiles"), listed } };
}

PhotoImportResult importPhotos(SchoolConnection &connection, int kind, const QString &folder,
    ChangeGate &gate, const std::function<bool(int done, int total)> &progress)
{
    const QString table = photoTable(kind);
    requireReadableFolder(folder);
    const std::unordered_set<std::int64_t> codes = studentCodes(connection);
    const QStringList names = photoFiles(folder);

    PhotoImportResult result;
    result.files = static_cast<int>(names.size());
    result.record.operation = QStringLiteral("photos-import");
    result.record.inputs.insert(QStringLiteral("folder"), folder);

    // The files taken, in order, each with its student's code.
    struct Taken {
        qsizetype index;
        std::int64_t code;
    };
    // Kept in ascending index, which lets the write loop walk it with next in step with i. For
    // 5.jpg, 7.jpg and a.jpg with only student 7 known, it holds index 1 alone.
    std::vector<Taken> taken;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const PhotoName name = photoName(names[i]);
        if (name.code && codes.count(*name.code))
            taken.push_back({ i, *name.code });
    }

    // Workers decode a few files ahead of the one being written, no more:
    // each holds its photo until it is written.
    std::atomic<bool> stopped = false;
    DecodeBudget budget(kDecodeBudget);
    // Declared after stopped and budget so that it is destroyed first: its destructor waits for
    // the workers, which still use both, even when an exception leaves this function.
    QThreadPool pool;
    // With 8 threads this is 18: jobs 0 to 17 are queued for the first photo, and each further
    // photo adds one while files remain.
    const size_t ahead = static_cast<size_t>(2 * pool.maxThreadCount() + 2);
    std::vector<QFuture<PreparedPhoto>> jobs(taken.size());
    size_t submitted = 0;
    const QDir dir(folder);
    const auto submitUpTo = [&](size_t limit) {
        for (; submitted < std::min(limit, taken.size()); ++submitted) {
            jobs[submitted] = QtConcurrent::run(&pool, preparePhoto,
                dir.filePath(names[taken[submitted].index]), std::ref(budget), std::cref(stopped));
        }
    };

    // Photos are written in batches of about a second of work, each one
    // transaction whose rows go into the journal before it commits, so that
    // the disk syncs once a batch. Each photo is a savepoint in it: a photo
    // the database refuses is undone alone, and the photos before it stay.
    db::Connection &db = connection.db();
    const Dialect &dialect = connection.dialect();
    const QString savepoint = QStringLiteral("photo");
    // Adds a row only when the student has none, so 123.jpg coming after 123.front.jpg makes no
    // second row and just overwrites the photo.
    auto ensureRow = connection.prepare(QStringLiteral("insert into dbo.%1 (StudentCode) select ? where not "
                                                       "exists (select 1 from dbo.%1 where studentCode = ?)")
                                            .arg(table));
    auto storePhoto = connection.prepare(
        QStringLiteral("update dbo.%1 set studentphoto = ? where studentCode = ?").arg(table));
    RowImage image(db, dialect, QStringLiteral("dbo.") + table, table, { QStringLiteral("StudentCode") });
    std::optional<db::Transaction> transaction;
    // The batch's photos written so far, to write again should the server
    // end the batch's transaction with a failing photo.
    struct BatchPhoto {
        std::int64_t code;
        QByteArray jpeg;
        QString file;
    };
    std::vector<BatchPhoto> batch;
    QElapsedTimer batchTime;
    // before() has to precede the insert, so that the image sees the row as it was, or its
    // absence; after() follows the update.
    const auto write = [&](std::int64_t code, const QByteArray &jpeg) {
        image.before({ QVariant::fromValue<qint64>(code) });
        ensureRow->reset();
        ensureRow->bindAll(code, code);
        ensureRow->exec();
        storePhoto->reset();
        storePhoto->bindAll(jpeg, code);
        storePhoto->exec();
        image.after();
    };
    // Does nothing without an open transaction. The gate is told the total as it will stand after
    // this commit, 52 for 40 stored and a batch of 12, while result.stored rises only once the
    // commit has succeeded. Errors go into result.error, not to the caller.
    const auto commitBatch = [&] {
        if (!transaction)
            return;
        try {
            gate.setCommitted({ { QStringLiteral("stored"), result.stored + int(batch.size()) } });
            gate.commit(*transaction, image.take());
            result.stored += int(batch.size());
            for (const BatchPhoto &photo : batch)
                result.storedFiles << photo.file;
        } catch (const std::exception &error) {
            // An earlier error names the photo that stopped the run and is kept.
            if (result.error.isEmpty())
                result.error = errorText(error);
        }
        transaction.reset();
        batch.clear();
    };
    // The photo that failed is undone alone; when the server ended the whole
    // transaction with it, the batch's photos before it are written again.
    const auto undoFailedPhoto = [&] {
        try {
            db.execute(dialect.rollbackToSavepoint(savepoint));
            return;
        } catch (...) {
            // The savepoint cannot be used any more, so the batch starts over: the rows collected
            // so far are discarded and write() collects them anew.
            transaction.reset();
            image.take();
        }
        try {
            transaction.emplace(db);
            for (const BatchPhoto &photo : batch)
                write(photo.code, photo.jpeg);
        } catch (...) {
            // The batch is given up. With no transaction left, the final commitBatch() does
            // nothing and result.stored counts only committed photos.
            transaction.reset();
            image.take();
            batch.clear();
        }
    };

    size_t next = 0; // the next taken file
    for (qsizetype i = 0; i < names.size(); ++i) {
        // At this point i files are finished. Cancelling only leaves the loop; the commitBatch()
        // after it still commits the photos already written.
        if (progress && !progress(static_cast<int>(i), result.files)) {
            result.cancelled = true;
            break;
        }
        if (next >= taken.size() || taken[next].index != i) {
            const PhotoName name = photoName(names[i]);
            result.skip(names[i], name.digits ? PhotoSkip::NoStudent : PhotoSkip::NotCode);
            continue;
        }
        submitUpTo(next + ahead);
        // Waits for this one job, which keeps the writes in file order however the workers finish.
        const PreparedPhoto photo = jobs[next].result();
        const std::int64_t code = taken[next].code;
        jobs[next] = QFuture<PreparedPhoto>();
        ++next;
        if (!photo.failure.isEmpty()) {
            result.error = QStringLiteral("%1: %2").arg(names[i], photo.failure);
            break;
        }
        if (photo.skip) {
            result.skip(names[i], *photo.skip);
            continue;
        }
        try {
            if (!transaction) {
                transaction.emplace(db);
                batchTime.start();
            }
            db.execute(dialect.savepoint(savepoint));
        } catch (const std::exception &error) {
            result.error = QStringLiteral("%1: %2").arg(names[i], errorText(error));
            break;
        }
        try {
            write(code, photo.jpeg);
            if (const QString release = dialect.releaseSavepoint(savepoint); !release.isEmpty())
                db.execute(release);
        } catch (const std::exception &error) {
            result.error = QStringLiteral("%1: %2").arg(names[i], errorText(error));
            undoFailedPhoto();
            break;
        }
        // Added only after the write and the release succeeded, so a replay never includes the
        // failing photo.
        batch.push_back({ code, photo.jpeg, names[i] });
        if (batchTime.elapsed() >= batchMilliseconds)
            commitBatch();
        // commitBatch() does not throw on a failed commit, so the failure shows up only here.
        if (!result.error.isEmpty())
            break;
    }
    commitBatch();
    // stopped cuts short the jobs just starting, clear() drops the queued ones, and waitForDone()
    // waits for those already running.
    stopped = true;
    pool.clear();
    pool.waitForDone();
    // The loop reports at most one less than the total, so this call brings the display to the
    // full count; its answer comes too late to cancel.
    if (progress && !result.cancelled && result.error.isEmpty())
        progress(result.files, result.files);
    result.record.tables.push_back({ table, 0, 0, result.stored });
    result.record.error = result.error;
    result.record.committed.insert(QStringLiteral("stored"), result.stored);
    // An error outranks a cancel: when the last commit fails after the user cancelled, the record
    // says Failed.
    result.record.outcome = !result.error.isEmpty() ? ChangeRecord::Outcome::Failed
        : result.cancelled                          ? ChangeRecord::Outcome::Cancelled
                                                    : ChangeRecord::Outcome::Done;
    return result;
}

} // namespace sabt
