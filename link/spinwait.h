#pragma once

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
    const Clock::time_point end = Clock::now() + window;
    for (int checks = 1;; ++checks) {
        if (done())
            return true;
        if (Clock::now() >= end)
            return done();
        for (int i = 0; i < kPausesPerCheck; ++i)
            cpuRelax();
        if (checks % kChecksPerYield == 0)
            std::this_thread::yield();
    }
}

}
