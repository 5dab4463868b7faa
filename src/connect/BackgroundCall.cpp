#include "BackgroundCall.h"

#include <QThreadPool>

namespace sabt::background {

namespace {

std::atomic<int> &runningCount()
{
    static std::atomic<int> count = 0;
    return count;
}

// A pool of its own, with far more threads than a user can leave waiting: a
// call abandoned while a driver waits keeps its thread until the driver's
// timeout, and the next call must not wait for it. Destroyed at the program's
// end, the pool waits for what still runs.
QThreadPool &pool()
{
    static QThreadPool threads;
    threads.setMaxThreadCount(64);
    return threads;
}

} // namespace

void start(std::function<void()> job)
{
    ++runningCount();
    pool().start([job = std::move(job)] {
        job();
        --runningCount();
    });
}

int running()
{
    return runningCount();
}

} // namespace sabt::background
