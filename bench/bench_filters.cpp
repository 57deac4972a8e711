// Filter texts into the unit:
// - the graphic EQ fit of one channel (31 bands, 200 grid points) to the
//   response of a REW-like file, median of many runs (goal: 20 ms or less);
// - `dsplink filters import` of a 31-filter file into the virtual unit, from
//   the program's start to the unit holding every band, with the unit's
//   real settle waits, and the packets it sent.
// Run from a Release build (scripts/bench).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/cpuclock.h"
#include "model/geqfit.h"
#include "model/response.h"
#include "support/dsplinkrun.h"

namespace {

using Bench::median;
using Bench::threadCpuMs;

constexpr int kFitRuns = 50;
constexpr int kImportRuns = 3;

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // The factory bands: third-octave centres, Q 5.8.
    static const double kCentres[31] = {20, 25, 31, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
                                        800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    QVector<GeqFit::Band> bands;
    for (double f : kCentres)
        bands.append({f, 5.8});
    const QVector<double> grid = GeqFit::grid();
    QVector<double> target;
    for (double f : grid) {
        double sum = 0.0;
        for (int k = 0; k < 20; ++k) {
            const double fc = 30.0 * std::pow(1.4, k);
            sum += Response::filterDb(0, {1.0, fc, (k % 2 ? -1.0 : 1.0) * (2.0 + k % 5), 1.0 + 0.3 * (k % 7)}, f);
        }
        target.append(sum);
    }
    std::vector<double> wall, cpu;
    GeqFit::Result last;
    for (int i = 0; i < kFitRuns; ++i) {
        QElapsedTimer t;
        const double c0 = threadCpuMs();
        t.start();
        last = GeqFit::fit(bands, grid, target, -18.0, 12.0);
        wall.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    std::printf("GEQ fit, one channel                 wall median %7.3f ms | CPU median %7.3f ms (%d runs; "
                "RMS %.2f dB, largest %.2f dB)\n",
                median(wall), median(cpu), kFitRuns, last.rms, last.maxError);

    if (DsplinkRun::program().isEmpty()) {
        std::printf("dsplink is not built: import not measured\n");
        return 0;
    }
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 31; ++i)
        text += QStringLiteral("Filter %1: ON PK Fc %2 Hz Gain -2 dB Q 3\n").arg(i + 1).arg(30 + i * 500).toUtf8();
    const QString file = dir.filePath(QStringLiteral("full.txt"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return 1;
    f.close();
    // The unit's own settle and load times, not the tests' shortened ones.
    qputenv("DSP_TEST_WAIT_SCALE", "1");
    std::vector<double> runs;
    int writes = 0;
    int all = 0;
    for (int i = 0; i < kImportRuns; ++i) {
        const QString trace = dir.filePath(QStringLiteral("trace-%1.txt").arg(i));
        QElapsedTimer t;
        t.start();
        const DsplinkRun::Result r = DsplinkRun::run({"--simulate", "--trace", trace, "filters", "import", "1", file});
        runs.push_back(t.nsecsElapsed() / 1e6);
        if (r.status != 0) {
            std::printf("import failed: %s\n", qPrintable(r.err));
            return 1;
        }
        writes = DsplinkRun::sentCommands(trace).size();
        QFile tf(trace);
        if (tf.open(QIODevice::ReadOnly))
            all = int(tf.readAll().count(" > "));
    }
    std::printf("dsplink filters import, 31 filters   wall median %7.1f ms (%d runs), %d band packets written, "
                "%d packets in all (the parameter load included)\n",
                median(runs), kImportRuns, writes, all);
    return 0;
}
