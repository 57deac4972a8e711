#pragma once

// The process's CPU time and a wait that runs the event loop, for the
// benchmarks that measure what an idle or running window costs.
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>

namespace Bench {

inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Bench
