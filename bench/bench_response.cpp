// The response graph's costs on the main panel, with twelve curves shown and
// every band of every channel away from 0 dB (so no filter is skipped):
// - a full recompute of 12 channels x 33 filters at the default width;
// - one drag step of a band handle, from the mouse event to the repainted
//   graph (the unit's write, the model's signals and every panel's redraw
//   included);
// - one repaint of the graph with nothing changed;
// - the repaint and the drag step again with a 400-point measurement and the
//   built-in car target on every channel and the sum of all twelve drawn
//   (the dragged channel's prediction and the sum follow every step).
// Medians of many runs. Run from a Release build (scripts/bench).
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/cpuclock.h"
#include "link/dspdevice.h"
#include "link/waitscale.h"
#include "model/datamanager.h"
#include "model/devmanager.h"
#include "model/measurementset.h"
#include "unitdata/dspconfig.h"
#include "panels/colorselectwidget.h"
#include "panels/eqwin.h"
#include "panels/mainpanel.h"
#include "panels/measurementoverlay.h"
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

// A speaker measured in the car, as REW exports it: a wavy level, phase
// falling with frequency.
QByteArray measurementText(int ch)
{
    QByteArray text = "* Measurement data measured by REW\n* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
    for (int i = 0; i < 400; ++i) {
        const double f = 20.0 * std::pow(1000.0, i / 399.0);
        const double db = 80.0 + 4.0 * std::sin(i / (5.0 + ch));
        const double degrees = std::remainder(-360.0 * f * 0.0005 * (ch + 1), 360.0);
        text += QByteArray::number(f, 'f', 3) + '\t' + QByteArray::number(db, 'f', 3) + '\t'
            + QByteArray::number(degrees, 'f', 3) + '\n';
    }
    return text;
}

bool loadMeasurements(MeasurementSet &set, const QTemporaryDir &dir)
{
    QList<int> all;
    for (int ch = 0; ch < MeasurementSet::kChannels; ++ch) {
        const QString path = dir.filePath(QStringLiteral("ch%1.txt").arg(ch + 1));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(measurementText(ch)) < 0)
            return false;
        file.close();
        if (!set.loadMeasurement(ch, path) || !set.loadTarget(ch, QLatin1String(MeasurementSet::kCarTarget)))
            return false;
        all << ch;
    }
    set.setSumChannels(all);
    return true;
}

// Runs the event loop until the graph has painted once more.
void waitForPaint(eqwin *graph, int before)
{
    while (graph->paintCount() == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Drags band 17 (1 kHz) of the current channel up and down along its own
// frequency, timing each step from the mouse event to the repainted graph.
void measureDrag(eqwin *graph, const char *what)
{
    const QPoint handle = graph->handlePosition(17);
    send(graph, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> times;
    std::vector<double> cpu;
    QElapsedTimer t;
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
    report(what, times, cpu);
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

    measureDrag(graph, "drag step: mouse event to repainted graph");

    QTemporaryDir files;
    if (!loadMeasurements(graph->measurementOverlay()->set(), files)) {
        std::fprintf(stderr, "the measurements did not load\n");
        return 1;
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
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
    report("repaint, 12 measurements + targets + sum", times, cpu);
    measureDrag(graph, "drag step, 12 measurements + targets + sum");
    return 0;
}
