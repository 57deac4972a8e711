// Block reads over a noisy cable: bench_noisy_read [--reads N] [--seed S]
//  (a) N reads (default 1000) of the 12004-byte parameter block from a
//      virtual unit that loses 1 % of its replies and corrupts another 1 %
//      at random: how many succeed (goal: at least 999 of 1000), whether
//      every one that succeeds is byte-exact, and the time per read.
//  (b) a unit that stops answering in the middle of a read: the time from
//      its last answer to the failure (goal: within 3 x the per-packet
//      time-out).
//  (c) at 1 ms latency and the table's 5000 ms time-out, the median read of
//      a clean unit and of one that loses 1 % and corrupts 1 % of its
//      replies: time-outs follow the unit's round trip, so the noisy read
//      takes at most 1.5 x the clean one.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "link/cmdcode.h"
#include "link/datatransfer.h"
#include "link/hiddevice.h"
#include "unitdata/dspconfig.h"
#include "sim/virtualunit.h"

namespace {
// Short deadlines keep a thousand reads with a few lost replies each within
// minutes; the unit answers at once, so none is late.
constexpr int kPacketTimeoutMs = 50;
constexpr int kSilentTimeoutMs = 200;
constexpr int kSilentAfterPackets = 150;
constexpr int kTableTimeoutMs = 5000;
constexpr int kLatencyUs = 1000;
constexpr int kTimedReads = 15;

struct Read
{
    bool ok = false;
    UCharBuffer data;
    qint64 ns = 0;
};

Read readBlock(DataTransfer &transfer, int timeoutMs)
{
    Read result;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    const RequestId id = transfer.startRead(CMD_READ_CONFIG, DspLayout::kConfigSize, true, timeoutMs);
    if (id == 0)
        return result;
    auto done = QObject::connect(&transfer, &DataTransfer::requestFinished, &loop,
                                 [&](RequestId finished, LinkOutcome outcome, CmdCode, const UCharBuffer &data) {
                                     if (finished != id)
                                         return;
                                     result.ok = succeeded(outcome);
                                     result.data = data;
                                     loop.quit();
                                 });
    loop.exec();
    QObject::disconnect(done);
    result.ns = clock.nsecsElapsed();
    return result;
}

DspConfig patternedBlock()
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    QByteArray bytes = block.bytes();
    // Every word different, so a chunk stored at the wrong place shows.
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + 7) & 0xff);
    return DspConfig::fromBytes(bytes);
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Block reads from a unit that loses and garbles replies."));
    parser.addHelpOption();
    const QCommandLineOption readsOption(QStringLiteral("reads"), QStringLiteral("Block reads to make."),
                                         QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the faults."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    parser.addOptions({ readsOption, seedOption });
    parser.process(app);
    bool readsOk = false;
    bool seedOk = false;
    const int reads = parser.value(readsOption).toInt(&readsOk);
    const quint32 seed = parser.value(seedOption).toUInt(&seedOk);
    if (!readsOk || reads < 1 || !seedOk) {
        std::fprintf(stderr, "bench_noisy_read: --reads takes a positive number, --seed a number\n");
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    VirtualUnit unit;
    const DspConfig block = patternedBlock();
    unit.setConfig(block);
    unit.attach();
    HidDevicePtr device(new HidDevice(VirtualUnit::kVendorId, VirtualUnit::kProductId));
    if (!device->isOpen()) {
        std::fprintf(stderr, "the virtual unit did not open\n");
        return 1;
    }
    DataTransfer transfer;
    transfer.setDevice(device);

    VirtualUnit::RandomFaults noise;
    noise.seed = seed;
    noise.unansweredPerMille = 10;
    noise.corruptPerMille = 10;
    unit.setRandomFaults(noise);
    int succeeded = 0;
    int wrongBytes = 0;
    QList<qint64> times;
    const int packetsBefore = unit.packetsReceived();
    for (int i = 0; i < reads; ++i) {
        const Read read = readBlock(transfer, kPacketTimeoutMs);
        times.append(read.ns);
        if (!read.ok)
            continue;
        ++succeeded;
        const QByteArray bytes(reinterpret_cast<const char *>(read.data.constData()), int(read.data.size()));
        if (bytes != block.bytes())
            ++wrongBytes;
    }
    const VirtualUnit::FaultTally tally = unit.faultTally();
    std::sort(times.begin(), times.end());
    const bool met = succeeded * 1000 >= reads * 999 && wrongBytes == 0;
    std::printf("(a) %d reads, 1 %% of replies lost and 1 %% corrupted (seed %u, %d ms per-packet time-out): "
                "%d succeeded, %d not byte-exact; %d packets, %d replies lost, %d corrupted; "
                "per read median %.1f ms, p99 %.1f ms  [goal >= 99.9 %% and all exact: %s]\n",
                reads, seed, kPacketTimeoutMs, succeeded, wrongBytes, unit.packetsReceived() - packetsBefore,
                tally.unanswered, tally.corrupted, times[times.size() / 2] / 1e6,
                times[qMin(times.size() - 1, times.size() * 99 / 100)] / 1e6, met ? "met" : "MISSED");

    unit.setRandomFaults({});
    // The unit goes silent after it answered kSilentAfterPackets packets:
    // every packet from then on is lost.
    QList<int> silence;
    for (int i = 1; i <= 10; ++i)
        silence.append(unit.packetsReceived() + kSilentAfterPackets + i);
    unit.dropReplies(silence);
    QElapsedTimer sinceLastAnswer;
    QObject::connect(&transfer, &DataTransfer::progressChanged, &transfer,
                     [&](CmdCode, int, int) { sinceLastAnswer.start(); });
    sinceLastAnswer.start();
    const Read silent = readBlock(transfer, kSilentTimeoutMs);
    const double failedAfterMs = sinceLastAnswer.nsecsElapsed() / 1e6;
    const double bound = 3.0 * kSilentTimeoutMs;
    std::printf("(b) a unit silent after %d packets: the read %s %.1f ms after the last answer "
                "(per-packet time-out %d ms)  [goal <= %.0f ms: %s]\n",
                kSilentAfterPackets, silent.ok ? "SUCCEEDED" : "failed", failedAfterMs, kSilentTimeoutMs, bound,
                !silent.ok && failedAfterMs <= bound * 1.05 ? "met" : "MISSED");
    unit.clearFaults();
    unit.setReplyLatencyUs(kLatencyUs);
    auto medianReadMs = [&](const VirtualUnit::RandomFaults &faults, int *failed) {
        unit.setRandomFaults(faults);
        QList<qint64> spans;
        for (int i = 0; i < kTimedReads; ++i) {
            const Read read = readBlock(transfer, kTableTimeoutMs);
            *failed += read.ok ? 0 : 1;
            spans.append(read.ns);
        }
        std::sort(spans.begin(), spans.end());
        return spans[spans.size() / 2] / 1e6;
    };
    int cleanFailed = 0;
    int noisyFailed = 0;
    const double cleanMs = medianReadMs({}, &cleanFailed);
    const double noisyMs = medianReadMs(noise, &noisyFailed);
    const bool fast = noisyFailed == 0 && cleanFailed == 0 && noisyMs <= 1.5 * cleanMs;
    std::printf("(c) %d reads each at %d us latency, %d ms table time-out: clean median %.1f ms, "
                "1 %% lost and 1 %% corrupted median %.1f ms (%.2f x), %d failed  [goal <= 1.5 x: %s]\n",
                kTimedReads, kLatencyUs, kTableTimeoutMs, cleanMs, noisyMs, noisyMs / cleanMs,
                cleanFailed + noisyFailed, fast ? "met" : "MISSED");
    return met && !silent.ok && fast ? 0 : 1;
}
