#pragma once

#include <chrono>

// Bounded busy-waiting for the hand-offs between the transport threads. A
// thread that blocks pays the machine's wake-up latency when the other side
// answers within microseconds; spinning a short, bounded stretch first keeps
// it awake for the likely case and still blocks when nothing comes.
// The loop does not yield: a yield hands the core to any runnable background
// job, even a niced one, until the next scheduler tick (milliseconds), and a
// thread woken meanwhile preempts the spinner anyway. At most two threads
// spin at a time (the reading side and the engine's), so two cores suffice.
namespace SpinWait {

// Pause instructions between two checks.
constexpr int kPausesPerCheck = 16;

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
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= end)
            return done();
        for (int i = 0; i < kPausesPerCheck; ++i)
            cpuRelax();
    }
}

}
