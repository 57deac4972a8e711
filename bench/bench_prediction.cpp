// The prediction's costs, with every band of every channel away from 0 dB and
// both crossovers on (so no filter is skipped):
// - a full recompute of 12 channels x 33 filters on the graph's log grid,
//   without measurements (every filter evaluated once per grid point);
// - the same with twelve 400-point measurements, their predictions and one
//   sum of all twelve channels, each measurement interpolated onto the grid
//   again; and as the graph does it, with the measurements kept on the grid
//   (MeasurementSet samples a measurement once, when it is loaded);
// - one drag step: one band of one channel changed, the channel updated
//   (only that band evaluated again), its prediction and the sum redone.
// Medians of many runs; run from a Release build (scripts/bench).
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/cpuclock.h"
#include "model/measurement.h"
#include "model/prediction.h"
#include "unitdata/dspconfig.h"

namespace {

using Bench::median;
using Bench::threadCpuMs;

constexpr int kRuns = 200;
constexpr int kChannels = 12;
// The graph overlay's grid (MeasurementOverlay::kGridPoints): 20 Hz … 24 kHz,
// about 48 points per octave.
constexpr int kGridPoints = 480;

void report(const char *what, const std::vector<double> &ms)
{
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-56s CPU median %7.3f ms  90%% %7.3f ms  (%zu runs)\n", what, median(ms), sorted[sorted.size() * 9 / 10],
                sorted.size());
}

Prediction::ChannelSettings busyChannel(int ch, double shift)
{
    Prediction::ChannelSettings s;
    for (int b = 0; b < 31; ++b)
        s.filters[b] = {1.0, 20.0 * std::pow(1000.0, b / 30.0) + ch, (b % 2 ? 3.0 : -4.0) + shift, 1.4};
    s.filters[Response::kHighPassSlot] = {4.0, 40.0 + ch, -3.0, double(float(crossoverQ(2)))};
    s.filters[Response::kLowPassSlot] = {3.0, 8000.0 + ch, -3.0, double(float(crossoverQ(1)))};
    s.delayMs = 0.1 * ch;
    s.phaseDegrees = ch % 2 ? 180.0 : 0.0;
    return s;
}

Measurement::Curve measurement(int ch)
{
    Measurement::Curve c;
    for (int i = 0; i < 400; ++i) {
        const double f = 20.0 * std::pow(1000.0, i / 399.0);
        c.freq.append(f);
        c.db.append(80.0 + 4.0 * std::sin(i / (5.0 + ch)));
        c.phase.append(-f * 0.001 * (ch + 1));
    }
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QVector<double> grid = Response::logFrequencies(20.0, 24000.0, kGridPoints);
    std::vector<Prediction::ChannelSettings> settings;
    std::vector<Measurement::Curve> curves;
    for (int ch = 0; ch < kChannels; ++ch) {
        settings.push_back(busyChannel(ch, 0.0));
        curves.push_back(measurement(ch));
    }

    // The graph keeps one Transfers for its life: a full recompute (a scene
    // loaded, every filter of every channel changed) reuses its arrays.
    std::vector<double> first, full, withMeasurements, withSampled, drag;
    QVector<Prediction::Predicted> onGrid;
    for (int ch = 0; ch < kChannels; ++ch)
        onGrid.append(Prediction::sampled(grid, curves[ch]));
    Prediction::Transfers transfers;
    transfers.setFrequencies(grid);
    double t0 = threadCpuMs();
    for (int ch = 0; ch < kChannels; ++ch)
        transfers.update(ch, busyChannel(ch, 0.25));
    first.push_back(threadCpuMs() - t0);
    QVector<Prediction::Predicted> predicted(kChannels);
    QVector<const Prediction::Predicted *> parts;
    for (const Prediction::Predicted &p : predicted)
        parts.append(&p);
    Prediction::Sum s;
    for (int run = 0; run < kRuns; ++run) {
        const double shift = 0.3 + 0.01 * run;     // every run changes every filter
        for (int ch = 0; ch < kChannels; ++ch)
            settings[ch] = busyChannel(ch, shift);
        t0 = threadCpuMs();
        for (int ch = 0; ch < kChannels; ++ch)
            transfers.update(ch, settings[ch]);
        full.push_back(threadCpuMs() - t0);

        for (int ch = 0; ch < kChannels; ++ch)
            settings[ch] = busyChannel(ch, -shift);
        t0 = threadCpuMs();
        for (int ch = 0; ch < kChannels; ++ch) {
            transfers.update(ch, settings[ch]);
            predicted[ch] = Prediction::predict(grid, curves[ch], transfers.transfer(ch));
        }
        s = Prediction::sum(parts);
        withMeasurements.push_back(threadCpuMs() - t0);

        for (int ch = 0; ch < kChannels; ++ch)
            settings[ch] = busyChannel(ch, shift + 0.005);
        t0 = threadCpuMs();
        for (int ch = 0; ch < kChannels; ++ch) {
            transfers.update(ch, settings[ch]);
            predicted[ch] = Prediction::predict(onGrid[ch], transfers.transfer(ch));
        }
        s = Prediction::sum(parts);
        withSampled.push_back(threadCpuMs() - t0);

        Prediction::ChannelSettings moved = settings[3];
        moved.filters[7].gain += 0.5 + run % 3;
        t0 = threadCpuMs();
        transfers.update(3, moved);
        predicted[3] = Prediction::predict(onGrid[3], transfers.transfer(3));
        s = Prediction::sum(parts);
        drag.push_back(threadCpuMs() - t0);
        if (s.db.isEmpty())
            std::printf("no sum\n");
    }
    std::printf("grid of %d points, 20 Hz ... 24 kHz\n", kGridPoints);
    report("first computation (arrays allocated), 12 ch x 33 filters", first);
    report("full recompute, 12 ch x 33 filters, no measurements", full);
    report("full recompute, 12 x 400-point measurements + sum", withMeasurements);
    report("  the same, measurements kept on the grid (as the graph)", withSampled);
    report("drag step: one band, its channel's prediction, the sum", drag);
    return 0;
}
