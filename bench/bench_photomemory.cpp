// The peak memory of a photo import of four progressive 9900x10000 JPEGs:
// small files (about a megabyte) that each hold their whole picture's
// coefficients while decoded, about 300 MB. Measured as the largest resident
// size of a child process that runs the import (this program again), against
// djpeg decoding one of the files alone, in the same run. Goal: the import
// stays within the decode budget (plus the program itself) on any number of
// cores, that is, about one decode's memory, where decoding on every core at
// once would take one per core.
#include "BenchTiming.h"
#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "photo/PhotoDecoder.h"
#include "tools/PhotoImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <vector>

extern char **environ;

using namespace sabt;
using namespace bench;

namespace {

constexpr int kRuns = 3;
constexpr int kFiles = 4;
constexpr int kWidth = 9900;
constexpr int kHeight = 10000;

// A smooth picture, as a scan of a paper photo is, encoded progressive.
QByteArray progressivePhoto(int seed)
{
    std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        unsigned char *line = rgb.data() + size_t(y) * kWidth * 3;
        for (int x = 0; x < kWidth; ++x) {
            line[3 * x] = static_cast<unsigned char>((x / 40 + seed * 30) & 0xFF);
            line[3 * x + 1] = static_cast<unsigned char>((y / 40) & 0xFF);
            line[3 * x + 2] = static_cast<unsigned char>(((x + y) / 80) & 0xFF);
        }
    }
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle.get(), rgb.data(), kWidth, kWidth * 3, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_420,
            75, TJFLAG_PROGRESSIVE)
        != 0)
        qFatal("cannot encode: %s", tjGetErrorStr2(handle.get()));
    QByteArray bytes(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    tjFree(jpeg);
    return bytes;
}

// Runs a program to its end; its largest resident size in MB. Linux counts
// the parent's own largest size from before the child's exec() too, so the
// parent stays small: the photos are made by a child of their own.
double peakMegabytes(const QStringList &args)
{
    std::vector<QByteArray> encoded;
    for (const QString &arg : args)
        encoded.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : encoded)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", argv[0]);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", argv[0]);
    return double(usage.ru_maxrss) / 1024.0;
}

int importFolder(const QString &database, const QString &folder)
{
    auto connection = SchoolConnection::openFile(database);
    WorkingContext context;
    detectContext(*connection, context);
    ChangeLog log(QFileInfo(database).dir().filePath(QStringLiteral("log")));
    PhotoImportResult result;
    runLoggedChange(
        *connection, QStringLiteral("photos-import"), {}, false,
        [&](ChangeGate &gate) {
            result = importPhotos(*connection, context.madrese, folder, gate);
            return result.record;
        },
        log);
    if (result.stored != kFiles || !result.error.isEmpty()) {
        std::fprintf(stderr, "%d stored, %d too large, %s\n", result.stored, result.tooLarge,
            qPrintable(result.error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--import"))
        return importFolder(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--write")) {
        const QByteArray jpeg = progressivePhoto(args[3].toInt());
        QFile file(args[2]);
        return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size() ? 0 : 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty()) {
        std::printf("djpeg not found: run scripts/install-deps --bench\n");
        return 1;
    }

    QTemporaryDir work;
    DemoOptions options;
    options.directory = work.path();
    options.students = 20;
    generateDemo(options);
    const QString database = QDir(work.path()).filePath(QStringLiteral("Niro12345.sqlite"));
    std::vector<std::int64_t> codes;
    {
        auto connection = SchoolConnection::openFile(database, true);
        auto q = connection->prepare(QStringLiteral("select StudentCode from dbo.Students order by 1"));
        while (q->next())
            codes.push_back(q->int64(0));
    }
    const QString folder = QDir(work.path()).filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    qint64 bytes = 0;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("%1.jpg").arg(codes[size_t(i)]));
        peakMegabytes(
            { QCoreApplication::applicationFilePath(), QStringLiteral("--write"), path, QString::number(i) });
        bytes += QFileInfo(path).size();
    }
    const QString one = QDir(folder).filePath(QStringLiteral("%1.jpg").arg(codes[0]));

    std::vector<double> ours, djpeg, oursTime, djpegTime;
    for (int r = 0; r < kRuns; ++r) {
        auto t = Clock::now();
        ours.push_back(peakMegabytes(
            { QCoreApplication::applicationFilePath(), QStringLiteral("--import"), database, folder }));
        oursTime.push_back(seconds(t));
        t = Clock::now();
        djpeg.push_back(peakMegabytes(
            { QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), one }));
        djpegTime.push_back(seconds(t));
    }
    std::printf(
        "photo import of %d progressive %dx%d JPEGs (%.1f MB in all) on %d cores, median of %d runs:\n",
        kFiles, kWidth, kHeight, double(bytes) / 1e6, QThread::idealThreadCount(), kRuns);
    std::printf(
        "  %-44s %8.0f MB %8.2f s\n", "sabt import, peak resident size", median(ours), median(oursTime));
    std::printf("  %-44s %8.0f MB %8.2f s\n", "djpeg, one file alone", median(djpeg), median(djpegTime));
    std::printf("  decode budget %zu MB, limit per decode %zu MB; import / one djpeg: %.2f (goal: about 1, "
                "whatever the cores)\n",
        kDecodeBudget >> 20, kMaxDecodeMemory >> 20, median(ours) / median(djpeg));
    return 0;
}
