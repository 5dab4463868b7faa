// The photo import of a folder of camera-sized (3000x4000) and scanner-sized
// (600x800) JPEG photos named by the student codes of a demo database,
// against djpeg decoding the same files one after another and ImageMagick
// bringing each to 160x190 the same way (nearest pixel, quality 80), in the
// same run. Goals: the import takes at most half the time of djpeg and is at
// least 8 times faster than ImageMagick.
#include "BenchTiming.h"
#include "changelog/LoggedChange.h"
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "demo/DemoPhotos.h"
#include "demo/DemoRandom.h"
#include "tools/PhotoImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace sabt;
using namespace bench;

namespace {

constexpr int kRuns = 3;

// label is both the heading of the printed result and the name of the photo folder, so it has to
// be unique among the sets and valid as a folder name. count may not exceed the number of students
// in the demo database, because each photo takes one code.
struct PhotoSet {
    const char *label;
    int width, height, count;
};
constexpr PhotoSet kSets[] = { { "3000x4000", 3000, 4000, 12 }, { "600x800", 600, 800, 80 } };

// Blocks without a time limit until the program ends. A program that cannot start, crashes or
// returns non-zero stops the whole benchmark, so a failed tool never enters the times as a fast
// one.
void run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

bool found(const QString &program)
{
    if (!QStandardPaths::findExecutable(program).isEmpty())
        return true;
    std::printf("%s not found: run scripts/install-deps --bench\n", qPrintable(program));
    return false;
}

// Writes the set's photos into folder, named by the first codes.
void writePhotos(const QString &folder, const PhotoSet &set, const std::vector<std::int64_t> &codes)
{
    QDir().mkpath(folder);
    DemoPhotos photos;
    // The seed is a constant and the generator starts anew for each set, so the pictures do not
    // depend on which sets ran before.
    DemoRandom random(7);
    for (int i = 0; i < set.count; ++i) {
        // The code in the file name ties a photo to its student. The index is not checked here:
        // codes needs at least set.count entries.
        QFile file(QDir(folder).filePath(QStringLiteral("%1.jpg").arg(codes[size_t(i)])));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(photos.portrait(set.width, set.height, random));
    }
}

void benchSet(
    const PhotoSet &set, const QString &database, const std::vector<std::int64_t> &codes, const QString &work)
{
    const QString folder = QDir(work).filePath(QString::fromLatin1(set.label));
    writePhotos(folder, set, codes);
    // Bare file names, listed once outside the timed parts; both tool loops put the folder back in
    // front.
    const QStringList files = QDir(folder).entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    // Kept outside the photo folder, so that the import does not meet it as another photo. Each
    // convert call overwrites it.
    const QString out = QDir(work).filePath(QStringLiteral("magick-out.jpg"));

    std::vector<double> ours, djpeg, magick;
    for (int r = 0; r < kRuns; ++r) {
        auto t = Clock::now();
        {
            // Opening the database and detecting the context count as import time. The block also
            // ends before the clock is read, so closing the log and the connection counts too.
            auto connection = SchoolConnection::openFile(database);
            WorkingContext context;
            detectContext(*connection, context);
            ChangeLog log(QDir(work).filePath(QStringLiteral("log")));
            // Declared outside the lambda because the lambda hands back only the record, while the
            // check below needs stored and error.
            PhotoImportResult result;
            runLoggedChange(
                *connection, QStringLiteral("photos-import"), {}, false,
                [&](ChangeGate &gate) {
                    result = importPhotos(*connection, context.madrese, folder, gate);
                    return result.record;
                },
                log);
            // The database is not reset between runs, so later runs import for students who were
            // already given a photo, and must still store set.count of them.
            if (result.stored != set.count || !result.error.isEmpty())
                qFatal("import: %d stored, %s", result.stored, qPrintable(result.error));
        }
        ours.push_back(seconds(t));

        t = Clock::now();
        // One process per file, so the time includes 12 or 80 program starts.
        for (const QString &name : files)
            run(QStringLiteral("djpeg"),
                { QStringLiteral("-outfile"), QStringLiteral("/dev/null"), QDir(folder).filePath(name) });
        djpeg.push_back(seconds(t));

        t = Clock::now();
        // The exclamation mark forces the exact size. Without it the 3:4 proportions would be
        // kept, and 3000x4000 would become about 143x190.
        for (const QString &name : files)
            run(QStringLiteral("convert"),
                { QDir(folder).filePath(name), QStringLiteral("-sample"), QStringLiteral("160x190!"),
                    QStringLiteral("-quality"), QStringLiteral("80"), out });
        magick.push_back(seconds(t));
    }
    std::printf("%d photos of %s, median of %d runs:\n", set.count, set.label, kRuns);
    std::printf("  %-44s %8.3f s\n", "sabt import (decode, resample, store)", median(ours));
    std::printf("  %-44s %8.3f s\n", "djpeg, one file after another", median(djpeg));
    std::printf("  %-44s %8.3f s\n", "ImageMagick convert -sample, per file", median(magick));
    // The two ratios run in opposite directions: with 1 s for the import, 2 s for djpeg and 8 s
    // for ImageMagick they are 0.50 and 8.0, both just on the goal. Missing a goal changes only
    // the printed text, not the exit code.
    std::printf("  import / djpeg: %.2f (goal <= 0.5); ImageMagick / import: %.1f (goal >= 8)\n",
        median(ours) / median(djpeg), median(magick) / median(ours));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!found(QStringLiteral("djpeg")) || !found(QStringLiteral("convert")))
        return 1;
    QTemporaryDir work;
    DemoOptions options;
    options.directory = work.path();
    // Has to cover the largest count in kSets, at present 80.
    options.students = 200;
    generateDemo(options);
    const QString database = QDir(work.path()).filePath(QStringLiteral("Niro12345.sqlite"));
    std::vector<std::int64_t> codes;
    {
        auto connection = SchoolConnection::openFile(database);
        // Sorted, so that every set takes its codes from the same lowest ones; the 12 students of
        // the first set get photos again in the second.
        auto q = connection->prepare(QStringLiteral("select StudentCode from dbo.Students order by 1"));
        while (q->next())
            codes.push_back(q->int64(0));
    }
    std::printf("photo import on %d cores\n", QThread::idealThreadCount());
    for (const PhotoSet &set : kSets)
        benchSet(set, database, codes, work.path());
    return 0;
}
