// CPU time of the idle program with every measurement overlay shown: the
// window as bench_idle starts it, all twelve curves shown, and for every
// channel a 400-point measurement with phase (as REW exports it) and the
// built-in car target, all twelve in the sum. The process's CPU time (all
// threads) is taken over a stretch of doing nothing in the level view
// (measured, predicted, target and sum drawn) and one in the phase view.
// The platform is whatever QT_QPA_PLATFORM says.
// Usage: bench_idle_measurements [SECONDS per stretch, default 10]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/benchwindow.h"
#include "bench/cpuclock.h"
#include "app/sysmanager.h"
#include "model/measurementset.h"
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/measurementoverlay.h"
#include "sim/virtualunit.h"

namespace {

using Bench::cpuSeconds;
using Bench::runFor;
constexpr int kSettleMs = 3000;
constexpr int kPoints = 400;

// A speaker measured in the car: a wavy level, phase falling with frequency.
QByteArray measurementText(int ch)
{
    QByteArray text = "* Measurement data measured by REW\n* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
    for (int i = 0; i < kPoints; ++i) {
        const double f = 20.0 * std::pow(1000.0, i / double(kPoints - 1));
        const double db = 80.0 + 4.0 * std::sin(i / (5.0 + ch));
        const double degrees = std::remainder(-360.0 * f * 0.0005 * (ch + 1), 360.0);
        text += QByteArray::number(f, 'f', 3) + '\t' + QByteArray::number(db, 'f', 3) + '\t'
            + QByteArray::number(degrees, 'f', 3) + '\n';
    }
    return text;
}

void measure(const char *what, int ms, const eqwin *graph)
{
    const int paintsBefore = graph->paintCount();
    const double before = cpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(ms);
    const double cpu = cpuSeconds() - before;
    const double wall = t.nsecsElapsed() / 1e9;
    std::printf("%s: CPU %.3f s over %.1f s = %.2f %% of one core; graph painted %d times\n", what, cpu, wall,
                100.0 * cpu / wall, graph->paintCount() - paintsBefore);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int stretchMs = (argc > 1 ? std::max(1, std::atoi(argv[1])) : 10) * 1000;
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    VirtualUnit unit;
    unit.attach();
    auto *manager = new SysManager(&app);

    eqwin *graph = Bench::graphWithAllCurves();
    if (!graph)
        return 1;
    MeasurementSet &set = graph->measurementOverlay()->set();
    QList<int> all;
    for (int ch = 0; ch < MeasurementSet::kChannels; ++ch) {
        const QString path = settings.filePath(QStringLiteral("ch%1.txt").arg(ch + 1));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(measurementText(ch)) < 0) {
            std::fprintf(stderr, "CH%d: the measurement file could not be written\n", ch + 1);
            return 1;
        }
        file.close();
        QString why;
        if (!set.loadMeasurement(ch, path, &why) || !set.loadTarget(ch, QLatin1String(MeasurementSet::kCarTarget), &why)) {
            std::fprintf(stderr, "CH%d: %s\n", ch + 1, qPrintable(why));
            return 1;
        }
        all << ch;
    }
    set.setSumChannels(all);
    runFor(kSettleMs);

    int drawn = 0;
    for (int ch = 0; ch < graph->curveCount(); ++ch)
        drawn += graph->isCurveDrawn(ch) ? 1 : 0;
    std::printf("idle main window, %d curves, 12 measurements, targets and their sum shown, platform %s\n", drawn,
                qPrintable(QApplication::platformName()));
    measure("level view", stretchMs, graph);
    set.view = MeasurementSet::View::Phase;
    set.touch();
    runFor(kSettleMs / 3);
    measure("phase view", stretchMs, graph);
    delete manager;
    return 0;
}
