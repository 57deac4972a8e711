/*
 * Tracing lives in one shared state object. start() opens the file for appending and turns on the
 * enabled flag. record() formats each packet as one timestamped hex line and writes it under the
 * mutex. stop() turns the flag off and closes the file. The flag is read without the lock, so
 * record() returns quickly while tracing is off, while the descriptor is only touched under the
 * mutex.
 */
#include "link/packettrace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {
struct TraceState
{
    QMutex mutex;
    int fd = -1; // guarded by mutex
    QElapsedTimer clock;
    std::atomic<bool> enabled { false };
};

TraceState &state()
{
    // A function-local static, built on first use; C++ makes that first construction thread-safe.
    static TraceState trace;
    return trace;
}

void flushAtExit()
{
    PacketTrace::stop();
}
}

bool PacketTrace::start(const QString &fileName)
{
    TraceState &trace = state();
    QMutexLocker locker(&trace.mutex);
    // Calling start again switches files: the previous descriptor is closed first.
    if (trace.fd >= 0)
        ::close(trace.fd);
    trace.fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (trace.fd < 0) {
        trace.enabled = false;
        return false;
    }
    // Read and set only while the mutex is held, so the exit hook is registered once per process.
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
        std::atexit(flushAtExit);
        exitHookInstalled = true;
    }
    // The clock starts at the first successful start and keeps running across stop and later
    // starts, so timestamps keep increasing.
    if (!trace.clock.isValid())
        trace.clock.start();
    trace.enabled = true;
    return true;
}

bool PacketTrace::startFromArguments(const QStringList &arguments, QString *fileName)
{
    static const QString option = QStringLiteral("--trace");
    QString file;
    // A later option overrides an earlier one, and a bare "--trace" as the last argument is
    // ignored.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            file = arguments[i + 1];
        else if (arguments[i].startsWith(option + QLatin1Char('=')))
            file = arguments[i].mid(option.size() + 1);
    }
    if (fileName)
        *fileName = file;
    if (file.isEmpty())
        return false;
    if (!start(file)) {
        std::fprintf(stderr, "--trace: cannot write %s\n", QFile::encodeName(file).constData());
        return false;
    }
    return true;
}

void PacketTrace::stop()
{
    TraceState &trace = state();
    QMutexLocker locker(&trace.mutex);
    trace.enabled = false;
    if (trace.fd >= 0) {
        ::close(trace.fd);
        trace.fd = -1;
    }
}

bool PacketTrace::isEnabled()
{
    return state().enabled.load(std::memory_order_relaxed);
}

void PacketTrace::flush()
{
    // Every line is written through at once; nothing waits in a buffer.
}

void PacketTrace::record(Direction direction, const unsigned char *bytes, int length)
{
    static const char digits[] = "0123456789abcdef";
    TraceState &trace = state();
    if (!trace.enabled.load(std::memory_order_acquire) || length < 0)
        return;
    const qint64 elapsedNs = trace.clock.nsecsElapsed();
    // One write(2) per line, so that each line is in the file (the kernel's
    // page cache) the moment it is recorded and survives a crash.
    char lineStack[48 + 2 * 64 + 2];
    std::string lineHeap;
    char *line = lineStack;
    // The stack buffer holds packets of up to 64 bytes; longer ones use the heap, e.g. 100 bytes
    // take 48 + 200 + 2 = 250 chars.
    if (length > 64) {
        lineHeap.resize(48 + size_t(length) * 2 + 2);
        line = lineHeap.data();
    }
    // For example, elapsedNs 1234567890 gives the prefix "1234.567 > ".
    const int prefixLength = std::snprintf(line, 48, "%lld.%03lld %c ", elapsedNs / 1000000,
                                           (elapsedNs / 1000) % 1000, char(direction));
    char *hex = line + prefixLength;
    for (int i = 0; i < length; ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 0xf];
    }
    // No terminating nul is needed: total counts the prefix, two hex digits per byte and this
    // newline.
    hex[2 * length] = '\n';
    const size_t total = size_t(prefixLength) + size_t(2 * length + 1);

    // Formatting happens outside the lock; only the write is serialized. A stop between the flag
    // check and here leaves fd at -1, and the line is dropped.
    QMutexLocker locker(&trace.mutex);
    if (trace.fd < 0)
        return;
    size_t done = 0;
    // Partial writes are continued; an error or zero-byte write ends the line silently.
    while (done < total) {
        const ssize_t written = ::write(trace.fd, line + done, total - done);
        if (written <= 0)
            break;
        done += size_t(written);
    }
}
