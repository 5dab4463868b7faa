#pragma once

#include <QByteArray>
#include <QString>

namespace sabt::test {

// Runs this test executable's class testClass, test function function, again
// under xvfb-run with Qt's xcb platform, on a screen of 1280 x 1024, and
// waits for it (at most runSeconds). The test calling it is skipped when
// xvfb-run or timeout is missing, or when it runs on xcb already.
struct XvfbRun {
    bool skipped = false;
    QString skipReason;
    bool passed = false; // ended normally, exit code 0, and the function passed
    QByteArray output; // stdout and stderr of the run
};
XvfbRun runUnderXvfb(const char *testClass, const char *function, int runSeconds = 120);

// Whether this process runs on Qt's xcb platform (the run under xvfb-run).
bool onXcb();

} // namespace sabt::test

// Skips the test unless it runs under xvfb-run, and the other way round.
#define SABT_RUN_UNDER_XVFB(testClass, function)                                                             \
    do {                                                                                                     \
        const ::sabt::test::XvfbRun run = ::sabt::test::runUnderXvfb(testClass, function);                   \
        if (run.skipped)                                                                                     \
            QSKIP(qPrintable(run.skipReason));                                                               \
        QVERIFY2(run.passed, run.output.constData());                                                        \
    } while (false)
