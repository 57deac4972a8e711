#include "link/packettrace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr size_t kBufferBytes = 1 << 16;

struct TraceState
{
    QMutex mutex;
    std::FILE *file = nullptr; // guarded by mutex
    QElapsedTimer clock;
    std::atomic<bool> enabled { false };
};

TraceState &state()
{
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
    if (trace.file)
        std::fclose(trace.file);
    trace.file = std::fopen(QFile::encodeName(fileName).constData(), "a");
    if (!trace.file) {
        trace.enabled = false;
        return false;
    }
    std::setvbuf(trace.file, nullptr, _IOFBF, kBufferBytes);
    static bool exitHookInstalled = false;
    if (!exitHookInstalled) {
        std::atexit(flushAtExit);
        exitHookInstalled = true;
    }
    if (!trace.clock.isValid())
        trace.clock.start();
    trace.enabled = true;
    return true;
}

bool PacketTrace::startFromArguments(const QStringList &arguments, QString *fileName)
{
    static const QString option = QStringLiteral("--trace");
    QString file;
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
    if (trace.file) {
        std::fclose(trace.file);
        trace.file = nullptr;
    }
}

bool PacketTrace::isEnabled()
{
    return state().enabled.load(std::memory_order_relaxed);
}

void PacketTrace::flush()
{
    TraceState &trace = state();
    QMutexLocker locker(&trace.mutex);
    if (trace.file)
        std::fflush(trace.file);
}

void PacketTrace::record(Direction direction, const unsigned char *bytes, int length)
{
    static const char digits[] = "0123456789abcdef";
    TraceState &trace = state();
    if (!trace.enabled.load(std::memory_order_acquire) || length < 0)
        return;
    const qint64 elapsedNs = trace.clock.nsecsElapsed();
    char prefix[48];
    const int prefixLength = std::snprintf(prefix, sizeof prefix, "%lld.%03lld %c ", elapsedNs / 1000000,
                                           (elapsedNs / 1000) % 1000, char(direction));
    // A packet is 64 bytes; an odd report is written with its real length.
    char hexStack[2 * 64 + 2];
    std::string hexHeap;
    char *hex = hexStack;
    if (length > 64) {
        hexHeap.resize(size_t(length) * 2 + 2);
        hex = hexHeap.data();
    }
    for (int i = 0; i < length; ++i) {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 0xf];
    }
    hex[2 * length] = '\n';

    QMutexLocker locker(&trace.mutex);
    if (!trace.file)
        return;
    std::fwrite(prefix, 1, size_t(prefixLength), trace.file);
    std::fwrite(hex, 1, size_t(2 * length + 1), trace.file);
}
