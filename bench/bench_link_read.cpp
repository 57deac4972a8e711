// Reads the whole 12004-byte parameter block from the virtual unit through
// the link thread and the request engine.
//  (a) no reply latency: software time per round trip (goal: median <= 50 us)
//  (b) 1 ms reply latency: total / 301 ms (goal: <= 1.10)
//  (c) 2 ms reply latency: CPU time of the whole process (user + sys) during
//      the load, as a share of one core (goal: <= 5 %)
// All again with the packet trace written to a file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/hiddevice.h"
#include "link/packettrace.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"

namespace {
// At 1 ms reply latency a block read can take no less than 301 ms, which is the yardstick the (b)
// ratio divides by.
constexpr int kRoundTrips = 301;
constexpr int kFastReads = 100;
constexpr int kSlowReads = 8;
constexpr int kCpuReads = 5;

// Adds user and system time of the whole process, all threads included, in microseconds: whole
// seconds are scaled first and the microsecond parts are added after.
qint64 processCpuUs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

struct ReadResult
{
    qint64 totalNs = 0;
    // The first entry is measured from the start of the read, so it includes the time to send the
    // request.
    QList<qint64> roundTripNs; // between consecutive replies handled
};

// Starts one block read and spins a local event loop until dataRecieved quits it; each
// progressChanged appends the gap since the previous one. Both connections use the loop as their
// context, so they also go away when the loop is destroyed on the early return after a refused
// request. That return leaves totalNs at 0.
ReadResult readBlock(DataTransfer &transfer)
{
    ReadResult result;
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    auto progress = QObject::connect(&transfer, &DataTransfer::progressChanged, &loop, [&](CmdCode, int, int) {
        const qint64 now = clock.nsecsElapsed();
        result.roundTripNs.append(now - last);
        last = now;
    });
    auto done = QObject::connect(&transfer, &DataTransfer::dataRecieved, &loop, [&](CmdCode, const UCharBuffer &data) {
        if (data.size() != DspLayout::kConfigSize)
            std::fprintf(stderr, "unexpected block size %d\n", int(data.size()));
        loop.quit();
    });
    clock.start();
    if (!transfer.read(CMD_READ_CONFIG, DspLayout::kConfigSize, nullptr, true, 5000)) {
        std::fprintf(stderr, "read request refused\n");
        return result;
    }
    loop.exec();
    result.totalNs = clock.nsecsElapsed();
    QObject::disconnect(progress);
    QObject::disconnect(done);
    return result;
}

// Sorts its own copy and takes the upper middle for even sizes: of 4 values it returns the one at
// index 2.
qint64 median(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The index is floor(size × p), clamped to the last element: 10 values at p 0.9 give index 9, the
// largest.
qint64 percentile(QList<qint64> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[qMin(values.size() - 1, int(values.size() * p))];
}

// The steps run at 0, then 1, then 2 ms latency and leave the unit at 2 ms. That is why the traced
// pass resets the latency to 0 first.
void runScenario(DataTransfer &transfer, VirtualUnit &unit, const char *label)
{
    unit.setReplyLatencyUs(0);
    // Not timed, so first-use costs stay out of the figures.
    readBlock(transfer); // warm-up
    QList<qint64> trips;
    QList<qint64> totals;
    for (int i = 0; i < kFastReads; ++i) {
        const ReadResult result = readBlock(transfer);
        // The round trips of all reads are pooled, so the median and p90 span about 100 × 301
        // samples.
        trips.append(result.roundTripNs);
        totals.append(result.totalNs);
    }
    const double medianUs = median(trips) / 1000.0;
    std::printf("%-10s (a) no latency: median round trip %.1f us (p90 %.1f us), median block read %.2f ms "
                "(%.1f us per round trip)  [goal <= 50 us: %s]\n",
                label, medianUs, percentile(trips, 0.9) / 1000.0, median(totals) / 1e6,
                median(totals) / 1000.0 / kRoundTrips,
                medianUs <= 50.0 ? "met" : "MISSED");

    unit.setReplyLatencyMs(1);
    QList<qint64> slowTotals;
    QList<qint64> slowTrips;
    for (int i = 0; i < kSlowReads; ++i) {
        const ReadResult result = readBlock(transfer);
        slowTotals.append(result.totalNs);
        slowTrips.append(result.roundTripNs);
    }
    // A median of 315 ms gives 315e6 / 301e6 ≈ 1.047.
    const double ratio = median(slowTotals) / (kRoundTrips * 1e6);
    std::printf("%-10s (b) 1 ms latency: median block read %.1f ms, ratio to 301 ms %.3f (best %.3f; "
                "median round trip %.1f us, p90 %.1f us)  [goal <= 1.10: %s]\n",
                label, median(slowTotals) / 1e6, ratio,
                *std::min_element(slowTotals.begin(), slowTotals.end()) / (kRoundTrips * 1e6),
                median(slowTrips) / 1000.0, percentile(slowTrips, 0.9) / 1000.0, ratio <= 1.10 ? "met" : "MISSED");

    unit.setReplyLatencyMs(2);
    QList<double> shares;
    for (int i = 0; i < kCpuReads; ++i) {
        const qint64 cpuBefore = processCpuUs();
        const ReadResult result = readBlock(transfer);
        const qint64 cpuUs = processCpuUs() - cpuBefore;
        // The CPU microseconds are scaled to nanoseconds to match totalNs: 6000 µs over 602 ms
        // gives about 1.0 %. qMax avoids dividing by zero when the read was refused.
        shares.append(100.0 * double(cpuUs) * 1000.0 / double(qMax<qint64>(result.totalNs, 1)));
    }
    std::sort(shares.begin(), shares.end());
    // With five loads this is the third smallest share.
    const double medianShare = shares[shares.size() / 2];
    std::printf("%-10s (c) 2 ms latency: CPU of the process during the load %.2f %% of one core (min %.2f, "
                "max %.2f over %d loads)  [goal <= 5 %%: %s]\n",
                label, medianShare, shares.first(), shares.last(), int(shares.size()),
                medianShare <= 5.0 ? "met" : "MISSED");
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    VirtualUnit unit;
    unit.attach();
    // The vendor and product ids are the virtual unit's, which is why attach comes first.
    HidDevicePtr device(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    if (!device->isOpen()) {
        std::fprintf(stderr, "the virtual unit did not open\n");
        return 1;
    }
    DataTransfer transfer;
    transfer.setDevice(device);

    runScenario(transfer, unit, "plain");

    QTemporaryDir dir;
    // Setting DSP_BENCH_TRACE keeps the trace after the run; otherwise it is written into the
    // temporary directory.
    const QString traceFile = qEnvironmentVariableIsSet("DSP_BENCH_TRACE") ? qEnvironmentVariable("DSP_BENCH_TRACE")
                                                                           : dir.filePath(QStringLiteral("trace.txt"));
    if (!PacketTrace::start(traceFile)) {
        std::fprintf(stderr, "cannot write the trace file\n");
        return 1;
    }
    runScenario(transfer, unit, "traced");
    // Stops the trace while the temporary directory still exists.
    PacketTrace::stop();
    return 0;
}
