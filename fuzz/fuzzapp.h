#pragma once

// What every fuzz target shares: the Qt application object that the event
// loop and the link thread need, quiet debug output (the code under test
// logs every refused input, which would drown the fuzzer's own report), and
// the one way a target reports a broken invariant.

namespace Fuzz {

// Creates the QCoreApplication once and silences Qt's debug and warning
// output. Safe to call from every input.
void ensureApplication();

// A broken invariant: says which on standard error and aborts, so that the
// fuzzer keeps the input as a crash and the replay test fails.
[[noreturn]] void fail(const char *what);

inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

} // namespace Fuzz
