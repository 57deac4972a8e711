#pragma once

#include <atomic>
#include <chrono>
#include <thread>

// Bounded busy-waiting for the hand-offs between the transport threads. A
// thread that blocks pays the machine's wake-up latency when the other side
// answers within microseconds; spinning a short, bounded stretch first keeps
// it awake for the likely case and still blocks when nothing comes. Only two
// cores may be shared by three spinning threads, so the loop yields often
// and a woken thread gets the core.
namespace SpinWait {

// How many pause instructions go between two checks, and how many checks
// between two yields of the core.
constexpr int kPausesPerCheck = 16;
constexpr int kChecksPerYield = 4;
// A yield that comes back this late means every core is busy with other
// work: spinning then only hands cores to it for whole scheduler ticks, so
// every spin stops at once for a while and the threads block as usual.
constexpr std::chrono::microseconds kYieldStall { 500 };
constexpr std::chrono::milliseconds kBusyBackoff { 100 };

// Steady-clock nanoseconds until which spinning is off (all threads).
inline std::atomic<long long> &spinOffUntil()
{
    static std::atomic<long long> until { 0 };
    return until;
}

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or the window has passed; returns done()'s last value.
template <typename Done>
bool spinUntil(Done done, std::chrono::microseconds window)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    if (start.time_since_epoch().count() < spinOffUntil().load(std::memory_order_relaxed))
        return done();
    const Clock::time_point end = start + window;
    for (int checks = 1;; ++checks) {
        if (done())
            return true;
        if (Clock::now() >= end)
            return done();
        for (int i = 0; i < kPausesPerCheck; ++i)
            cpuRelax();
        if (checks % kChecksPerYield == 0) {
            const Clock::time_point beforeYield = Clock::now();
            std::this_thread::yield();
            const Clock::time_point afterYield = Clock::now();
            if (afterYield - beforeYield >= kYieldStall) {
                spinOffUntil().store(std::chrono::duration_cast<Clock::duration>(
                                         (afterYield + kBusyBackoff).time_since_epoch()).count(),
                                     std::memory_order_relaxed);
                return done();
            }
        }
    }
}

}
