// The response graph's costs on the main panel, with twelve curves shown and
// every band of every channel away from 0 dB (so no filter is skipped):
// - a full recompute of 12 channels x 33 filters at the default width;
// - one drag step of a band handle, from the mouse event to the repainted
//   graph (the unit's write, the model's signals and every panel's redraw
//   included);
// - one repaint of the graph with nothing changed.
// Medians of many runs. Run from a Release build (scripts/bench).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/cpuclock.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "unitdata/dspconfig.h"
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "sim/virtualunit.h"

namespace {

using Bench::median;

constexpr int kRecomputeRuns = 60;
constexpr int kDragSteps = 200;
constexpr int kPaintRuns = 100;

// The machine is shared: besides wall time, the CPU time of the GUI thread
// tells what the work itself costs.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void quiet(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void report(const char *what, const std::vector<double> &ms, const std::vector<double> &cpu)
{
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-44s wall median %7.3f ms  90%% %7.3f ms | GUI thread CPU median %7.3f ms  (%zu runs)\n", what,
                median(ms), sorted[sorted.size() * 9 / 10], median(cpu), sorted.size());
}

DspConfig busyBlock()
{
    DspConfig block;
    makeDefaultConfig(block, 12, 8);
    block.setModelId(VirtualUnit::kDefaultModelId);
    for (int ch = 0; ch < 12; ++ch) {
        for (int b = 0; b < DataManager::kBandCount; ++b) {
            EqBand band = block.band(ch, b);
            band.gain = float(((b + ch) % 7) - 3) + 0.5f;
            band.q = 1.0f + float(b % 5);
            block.setBand(ch, b, band);
        }
        EqBand hp = block.band(ch, DataManager::kHighPassBand);
        hp.enable = float(1 + ch % 8);
        hp.freq = 40.0f + 10.0f * ch;
        hp.q = float(crossoverQ(ch % 3));
        block.setBand(ch, DataManager::kHighPassBand, hp);
        EqBand lp = block.band(ch, DataManager::kLowPassBand);
        lp.enable = float(1 + (ch + 3) % 8);
        lp.freq = 8000.0f - 300.0f * ch;
        lp.q = float(crossoverQ((ch + 1) % 3));
        block.setBand(ch, DataManager::kLowPassBand, lp);
    }
    return block;
}

void send(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Runs the event loop until the graph has painted once more.
void waitForPaint(eqwin *graph, int before)
{
    while (graph->paintCount() == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
}

int main(int argc, char **argv)
{
    qInstallMessageHandler(quiet);
    QApplication app(argc, argv);
    WaitScale::setFactor(0.01);
    DevManager registry;
    VirtualUnit unit;
    unit.setConfig(busyBlock());
    unit.attach();
    DSPDevice session;
    DataManager model(&session);
    bool loaded = false;
    QObject::connect(&model, &DataManager::dspParamLoaded, [&loaded] { loaded = true; });
    const QDeadlineTimer deadline(10000);
    while (!loaded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!loaded) {
        std::fprintf(stderr, "the virtual unit's parameters did not load\n");
        return 1;
    }

    MainPanel panel;
    panel.resize(1250, 750);
    panel.show();
    auto *graph = qobject_cast<eqwin *>(panel.panelAt(MainPanel::EqGraphPlace));
    auto *colours = qobject_cast<ColorSelectWidget *>(panel.panelAt(MainPanel::ColorSelectPlace));
    for (int ch = 0; ch < 12; ++ch) {
        if (!colours->button(ch)->isChecked())
            colours->button(ch)->click();
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    int drawn = 0;
    for (int ch = 0; ch < 12; ++ch)
        drawn += graph->isCurveDrawn(ch) ? 1 : 0;
    std::printf("graph %dx%d, plot width %.1f, %d curves drawn\n", graph->width(), graph->height(),
                double(graph->axis().plotWidth()), drawn);

    std::vector<double> times;
    std::vector<double> cpu;
    QElapsedTimer t;
    for (int i = 0; i < kRecomputeRuns; ++i) {
        const double c0 = threadCpuMs();
        t.start();
        graph->recomputeAll();
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    report("full recompute, 12 channels x 33 filters", times, cpu);

    times.clear();
    cpu.clear();
    for (int i = 0; i < kPaintRuns; ++i) {
        const int before = graph->paintCount();
        const double c0 = threadCpuMs();
        t.start();
        graph->update();
        waitForPaint(graph, before);
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    report("repaint with 12 curves, nothing changed", times, cpu);

    // Drag band 17 (1 kHz) of channel 1 up and down along its own frequency.
    const QPoint handle = graph->handlePosition(17);
    send(graph, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    times.clear();
    cpu.clear();
    for (int i = 0; i < kDragSteps; ++i) {
        const QPoint to = handle + QPoint((i % 7) - 3, (i % 40) - 20);
        const int before = graph->paintCount();
        const double c0 = threadCpuMs();
        t.start();
        send(graph, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        waitForPaint(graph, before);
        times.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - c0);
        // Let the unit's write finish before the next step, as between two real mouse moves.
        for (int k = 0; k < 5; ++k)
            QCoreApplication::processEvents();
    }
    send(graph, QEvent::MouseButtonRelease, handle, Qt::LeftButton, Qt::NoButton);
    report("drag step: mouse event to repainted graph", times, cpu);
    return 0;
}
