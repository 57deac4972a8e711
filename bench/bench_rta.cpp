// CPU time of the window with the live analyser: the program as it starts,
// with the virtual unit attached and its microphone hearing its outputs,
// all twelve curves shown. The process's CPU time (all threads, so the
// virtual unit's replies count too) is taken over a stretch with the
// analyser stopped (its overlay idle) and one with it running, slow
// averaging and peak hold on; the GUI thread's share (drawing the graph)
// is given apart. The platform is whatever QT_QPA_PLATFORM says.
// Usage: bench_rta [SECONDS per stretch, default 10]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench/benchwindow.h"
#include "bench/cpuclock.h"
#include "app/sysmanager.h"
#include "link/dspdevice.h"
#include "model/blockresponse.h"
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "panels/rtaoverlay.h"
#include "sim/virtualunit.h"
#include "widgets/combobox.h"

namespace {

using Bench::cpuSeconds;
using Bench::runFor;
constexpr int kSettleMs = 3000;



void measure(const char *what, int ms, const eqwin *graph, const RtaOverlay *rta)
{
    const int paintsBefore = graph->paintCount();
    const int readingsBefore = rta->shown().readingCount();
    const double before = cpuSeconds();
    const double guiBefore = Bench::threadCpuMs();
    QElapsedTimer t;
    t.start();
    runFor(ms);
    const double cpu = cpuSeconds() - before;
    const double gui = (Bench::threadCpuMs() - guiBefore) / 1e3;
    const double wall = t.nsecsElapsed() / 1e9;
    std::printf("%s: CPU %.3f s over %.1f s = %.2f %% of one core (GUI thread %.2f %%); graph painted %d times, "
                "%d readings\n",
                what, cpu, wall, 100.0 * cpu / wall, 100.0 * gui / wall, graph->paintCount() - paintsBefore,
                rta->shown().readingCount() - readingsBefore);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int stretchMs = (argc > 1 ? std::max(1, std::atoi(argv[1])) : 10) * 1000;
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    VirtualUnit unit;
    unit.setOutputResponse(&Response::blockFilterDb);
    unit.attach();
    auto *manager = new SysManager(&app);

    eqwin *graph = Bench::graphWithAllCurves();
    if (!graph)
        return 1;
    auto *rta = graph->findChild<RtaOverlay *>();
    runFor(kSettleMs);
    std::printf("main window, 12 curves shown, platform %s\n", qPrintable(QApplication::platformName()));
    measure("analyser stopped", stretchMs, graph, rta);

    rta->averagingBox()->setCurrentIndex(1);
    rta->peakHoldBox()->setChecked(true);
    rta->startButton()->click();
    if (!DSPDevice::instance()->isAnalyserRunning()) {
        std::fprintf(stderr, "the analyser did not start\n");
        return 1;
    }
    runFor(kSettleMs / 3);
    measure("analyser running", stretchMs, graph, rta);
    rta->startButton()->click();
    delete manager;
    return 0;
}
