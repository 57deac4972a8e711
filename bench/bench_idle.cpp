// CPU time of the idle program: the application manager builds every
// program-wide object and the main window as the program does, with the
// virtual unit attached; once the window is up, all twelve curves are shown
// on the response graph, and the process's CPU time (all threads) is taken
// over 20 s of doing nothing. The platform is whatever QT_QPA_PLATFORM says
// (offscreen under scripts/bench; run it under Xvfb for a real X server).
#include <QApplication>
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
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/mainwindow.h"
#include "sim/virtualunit.h"

namespace {

using Bench::cpuSeconds;
using Bench::runFor;
constexpr int kSettleMs = 3000;
constexpr int kIdleMs = 20000;


}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    VirtualUnit unit;
    unit.attach();
    auto *manager = new SysManager(&app);

    eqwin *graph = Bench::graphWithAllCurves();
    if (!graph)
        return 1;
    runFor(kSettleMs);

    int drawn = 0;
    for (int ch = 0; ch < graph->curveCount(); ++ch)
        drawn += graph->isCurveDrawn(ch) ? 1 : 0;
    const int paintsBefore = graph->paintCount();
    const double before = cpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(kIdleMs);
    const double cpu = cpuSeconds() - before;
    const double wall = t.nsecsElapsed() / 1e9;
    std::printf("idle main window, %d curves shown, platform %s\n", drawn, qPrintable(QApplication::platformName()));
    std::printf("CPU %.3f s over %.1f s = %.2f %% of one core; graph painted %d times\n", cpu, wall,
                100.0 * cpu / wall, graph->paintCount() - paintsBefore);
    delete manager;
    return 0;
}
