// Device session timings against the virtual unit through the real transport:
// the parameter load after the unit arrives (less the prescribed 1000 ms
// settling pause), one queued parameter write from the call to the unit's
// acknowledgement, and a knob turned for 2 s on a slow link: the packets it
// costs and how long the unit lags behind the hand. Prints medians.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "link/datatransfer.h"
#include "link/dspdevice.h"
#include "link/payloads.h"
#include "link/sessionui.h"
#include "sim/virtualunit.h"

namespace {
// Progress and disconnection notices would only flood the output.
class QuietUi : public SessionUi
{
public:
    // Each override does nothing or declines: a question the session asks is answered no, and a
    // file choice comes back empty, so no run waits on a person.
    void showNotice(const QString &, const QString &, bool, bool) override {}
    void dismissNotice() override {}
    void closeNoticeLater(int) override {}
    bool askQuestion(const QString &) override { return false; }
    QString chooseOpenFile(const QString &) override { return QString(); }
};

constexpr int kLoadRuns = 7;
constexpr int kWriteRuns = 300;
// The settling pause the session keeps after the unit arrives; loadTimes subtracts it so only the
// parameter read is left.
constexpr double kLoadPauseMs = 1000.0;
constexpr int kWaitLimitMs = 30000;
constexpr int kBurstLatencyMs = 20;
// 120 edits over 2000 ms puts one edit about every 2000 / 119 = 16.8 ms, with the first at 0 and
// the last at 2000 ms.
constexpr int kBurstEdits = 120;
constexpr int kBurstSpanMs = 2000;
constexpr int kBurstRuns = 5;

// Takes its argument by value, so sorting leaves the caller's vector alone. With an even count it
// averages the two middle values: {3, 1, 2, 4} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = int(values.size());
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Runs the event loop until `signal` fires, at most kWaitLimitMs.
template <typename Signal>
bool waitFor(DSPDevice &device, Signal signal, const std::function<void()> &start)
{
    QEventLoop loop;
    bool fired = false;
    // The connection is made before start() runs, so a signal that start() emits synchronously is
    // still caught.
    const auto done = QObject::connect(&device, signal, &loop, [&] {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(kWaitLimitMs, &loop, &QEventLoop::quit);
    start();
    // If the signal already fired inside start(), loop.quit() came before exec() and had no
    // effect; exec() would then block until the time limit, so it is skipped.
    if (!fired)
        loop.exec();
    // The lambda holds `fired` and `loop` by reference, which die on return, so the connection
    // must not outlive this call.
    QObject::disconnect(done);
    return fired;
}

// Arrival to dspParaLoaded(), less the settling pause.
QVector<double> loadTimes(VirtualUnit &unit, DSPDevice &device)
{
    QVector<double> times;
    for (int run = 0; run < kLoadRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The clock runs from plugIn() to dspParaLoaded(), so it includes the session noticing the
        // unit's arrival.
        if (!waitFor(device, &DSPDevice::dspParaLoaded, [&] { unit.plugIn(); })) {
            std::fprintf(stderr, "load did not finish\n");
            // A failed run ends the series early, and the median is then taken over fewer than
            // kLoadRuns values.
            break;
        }
        times.append(clock.nsecsElapsed() / 1e6 - kLoadPauseMs);
        // Pulling the unit out after each load makes the next run start from a disconnected
        // session again.
        waitFor(device, &DSPDevice::connectStateChanged, [&] { unit.pullOut(); });
    }
    return times;
}

// loadDspConfigs() to dspParaLoaded() while connected: the read alone.
QVector<double> reloadTimes(DSPDevice &device)
{
    QVector<double> times;
    for (int run = 0; run < kLoadRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        if (!waitFor(device, &DSPDevice::dspParaLoaded, [&] { device.loadDspConfigs(); }))
            break;
        times.append(clock.nsecsElapsed() / 1e6);
    }
    return times;
}

bool idle(const DSPDevice &device)
{
    // A write counts as acknowledged only once the device's write queue is empty and the transfer
    // has no request still waiting for a reply.
    return device.queuedWrites() == 0 && device.dataTransfer()->pendingRequestCount() == 0;
}

// writeChannelVolume() to the acknowledgement of its command.
QVector<double> writeTimes(DSPDevice &device)
{
    QVector<double> times;
    for (int run = 0; run < kWriteRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        // The value alternates between -3 and -4 dB, so each write carries a value that differs
        // from the one before it.
        device.writeChannelVolume(0, run % 2 ? -3.0 : -4.0, true);
        // If the limit is reached, the time is still recorded and shows up as a run of about 30 s.
        while (!idle(device) && clock.elapsed() < kWaitLimitMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        times.append(clock.nsecsElapsed() / 1e6);
    }
    return times;
}

// queueWriteAndWait() itself: queue, send, acknowledgement, return.
QVector<double> waitedWriteTimes(DSPDevice &device)
{
    QVector<double> times;
    // The payload is built once, so each run sends the same command and times only the queue, the
    // send and the wait.
    const UCharBuffer payload = outputPayload(1, -6.0, 0.0, 0.0, 1.0, 0.0);
    for (int run = 0; run < kWriteRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        device.queueWriteAndWait(CMD_SET_OUTPUT, payload.constData(), int(payload.size()));
        times.append(clock.nsecsElapsed() / 1e6);
    }
    return times;
}
}

struct BurstResult
{
    int packets = 0;
    double lagMs = 0.0; // last edit to the unit holding the final value
};

// kBurstEdits volume edits of channel 0, evenly over kBurstSpanMs.
BurstResult volumeBurst(VirtualUnit &unit, DSPDevice &device, int run)
{
    // The unit's counter is cumulative, so the burst's packets are the difference from this
    // snapshot.
    const int before = unit.packetsReceived();
    const float base = run % 2 ? -30.0f : -35.0f;
    // The final value is base + 29.75, so -0.25 or -5.25 dB. Quarter steps are exact in float, so
    // the == test at the unit can match.
    const float last = base + 0.25f * (kBurstEdits - 1);
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    int edits = 0;
    qint64 lastEditNs = 0;
    BurstResult result;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (edits < kBurstEdits) {
            // Edit k is due at k × 2000 / 119 ms. The product is formed in qint64 because 119 ×
            // 2000 × 10^6 is about 2.4 × 10^11, which would overflow an int.
            if (clock.nsecsElapsed() >= qint64(edits) * kBurstSpanMs * 1000000 / (kBurstEdits - 1)) {
                device.writeChannelVolume(0, base + 0.25f * edits, true);
                if (++edits == kBurstEdits)
                    lastEditNs = clock.nsecsElapsed();
            }
            // While edits remain, the tick only paces them and does not look at the unit.
            return;
        }
        // A lag of 0.0 means not yet measured. The first tick that finds the unit holding the
        // final value fixes the lag.
        if (result.lagMs == 0.0 && unit.config().volume(0) == last)
            result.lagMs = (clock.nsecsElapsed() - lastEditNs) / 1e6;
        // The loop ends only once the device has also drained, so the packet count includes writes
        // still in flight after the unit reached the value.
        if (result.lagMs > 0.0 && idle(device))
            loop.quit();
    });
    // If the unit never reaches the value, the loop ends after 30 s with a lag of 0.
    QTimer::singleShot(kWaitLimitMs, &loop, &QEventLoop::quit);
    clock.start();
    // A 1 ms precise timer both paces the edits and polls the unit.
    ticker.start(1);
    loop.exec();
    result.packets = unit.packetsReceived() - before;
    return result;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QuietUi quiet;
    SessionUi::setCurrent(&quiet);
    std::printf("%-44s %12s %6s\n", "measure", "median ms", "runs");
    for (int latencyMs : { 0, 1 }) {
        VirtualUnit unit;
        unit.setReplyLatencyMs(latencyMs);
        unit.attach();
        // Attaching and then pulling the unit out leaves loadTimes to start with the unit absent,
        // so each plugIn() is an arrival.
        unit.pullOut();
        DSPDevice device;
        const QVector<double> load = loadTimes(unit, device);
        std::printf("load after arrival, less 1000 ms, latency %d ms %9.2f %6d\n", latencyMs, median(load),
                    int(load.size()));

        // loadTimes ended with the unit pulled out, so it is plugged back in and loaded before the
        // reload and write series.
        waitFor(device, &DSPDevice::dspParaLoaded, [&] { unit.plugIn(); });
        const QVector<double> reload = reloadTimes(device);
        std::printf("reload (read of 12004 bytes), latency %d ms %12.2f %6d\n", latencyMs, median(reload),
                    int(reload.size()));
        const QVector<double> write = writeTimes(device);
        std::printf("queued write to ack, latency %d ms %23.3f %6d\n", latencyMs, median(write),
                    int(write.size()));
        const QVector<double> waited = waitedWriteTimes(device);
        std::printf("queueWriteAndWait, latency %d ms %25.3f %6d\n", latencyMs, median(waited),
                    int(waited.size()));
    }
    {
        VirtualUnit unit;
        unit.attach();
        DSPDevice device;
        // start() does nothing here: the load this waits for comes from the unit attached before
        // the device was created.
        waitFor(device, &DSPDevice::dspParaLoaded, [] {});
        // The 20 ms latency is set only after the load, so it slows the burst and not the initial
        // read.
        unit.setReplyLatencyMs(kBurstLatencyMs);
        QVector<double> packets;
        QVector<double> lags;
        for (int run = 0; run < kBurstRuns; ++run) {
            const BurstResult burst = volumeBurst(unit, device, run);
            packets.append(burst.packets);
            lags.append(burst.lagMs);
        }
        std::printf("%d edits in %d ms, latency %d ms: packets %11.0f %6d\n", kBurstEdits, kBurstSpanMs,
                    kBurstLatencyMs, median(packets), int(packets.size()));
        std::printf("  last edit until the unit holds it (ms) %15.2f %6d\n", median(lags), int(lags.size()));
    }
    return 0;
}
